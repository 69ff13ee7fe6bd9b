#pragma once
// Helpers for driving the editor window in tests.

#include "app/numericedit.h"
#include "app/teditor.h"
#include "tests/fixtures/savegamebuilder.h"

#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QFileDialog;

namespace uitest {

// What an error box showed before the test pressed its OK button.
struct BoxSeen {
    bool shown = false;
    QString caption;
    QString text;
    QString detail; // the details area's text
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0; // those that answer the box, not the details toggle
};

// Runs `action` on the next modal widget that inherits `className`, from
// inside its own event loop once it has been shown. The watcher waits as long
// as the test function runs; resetBetweenTests() ends what is still armed.
void whenModal(const char* className, std::function<void(QWidget*)> action);

// Arms a watcher that presses OK on the next error box and records it.
std::shared_ptr<BoxSeen> expectErrorBox();

// Run after every test function (from its cleanup()): ends the watchers still
// armed, closes what a failed test left open (modal dialogs and boxes, popup
// lists) and deletes what waits for deletion, so nothing reaches the next test.
void resetBetweenTests();

// What the open dialog offered before the test answered it.
struct DialogSeen {
    bool shown = false;
    QString title;
    QStringList nameFilters;
    QString directory;
};

// Arms a watcher that picks `path` in the next open dialog through the
// dialog's own interface and confirms it; an empty path cancels the dialog.
std::shared_ptr<DialogSeen> answerOpenDialog(const QString& path);

// Points the editor's settings (the folder loaded from last) at a folder of
// this test program's own, made once and removed at exit. A test that reads
// those settings calls it before touching them; Window calls it too.
void keepSettingsApart();

// The window with its savegame module state, shown and active.
class Window {
public:
    Window();
    ~Window();
    app::TEditor& editor() { return *m_editor; }
    // The caption as the title bar shows it, with the unsaved mark.
    QString caption() const;
    template <typename T>
    T* find(const QString& name) const
    {
        return m_editor->findChild<T*>(name);
    }
    app::NumericEdit* field(const QString& name) const { return find<app::NumericEdit>(name); }
    QString text(const QString& fieldName) const { return field(fieldName)->text(); }
    const savegame::ModuleGlobals& globals() { return m_editor->session().globals(); }

    // Waits until the window is the active one, asking for it if need be.
    bool activate();
    // Waits until the window's search for the SAVE folders has ended.
    bool waitForSaveFolders();
    // Presses Load, once that search has ended, and picks `path` in the dialog.
    std::shared_ptr<DialogSeen> load(const QString& path);
    void clickSave();
    // Shows the page with this caption by clicking its tab.
    void showPage(const QString& caption);
    QString currentPage() const;
    void click(QWidget* widget);
    // Clicks into the field, types `keys` over its selected text.
    void typeInto(const QString& fieldName, const QString& keys);
    void pressTab();
    QString focusName() const;

private:
    std::unique_ptr<app::TEditor> m_editor;
};

#ifdef _WIN32
// Every window test program on Windows sees an HKEY_LOCAL_MACHINE of its own
// (uitest.cpp), empty at start: no other program in the Wine prefix reaches
// it. This writes the game's key with INSTALL_PATH into it, of the registry
// type `type` (REG_SZ, REG_DWORD, ...), for one test; the next test finds no
// key again.
class GameKey {
public:
    GameKey(unsigned long type, const void* data, unsigned long size);
    ~GameKey();
    GameKey(const GameKey&) = delete;
    GameKey& operator=(const GameKey&) = delete;
    bool written() const { return m_written; }

private:
    bool m_written = false;
};
#endif

QString writeSavegame(const fixtures::TempDir& dir, const fixtures::SavegameBuilder& builder,
                      const std::string& name = "SAVE1.sav");

} // namespace uitest
