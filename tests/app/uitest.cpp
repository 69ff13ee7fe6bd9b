#include "tests/app/uitest.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>
#include <QTest>

#include <algorithm>
#include <utility>
#include <vector>

#ifdef _WIN32
#include "platform/win32.h"

#include <string>
#endif

namespace uitest {
namespace {

#ifdef _WIN32
// What every window test program on Windows needs before its main() runs.
//
// Under Wine a test has no console, and QtTest then sends its log to
// OutputDebugString, which nothing reads: ctest would show nothing of a
// failure. Wine hands no QT_* variable to Windows programs, so it is set here.
//
// The editor reads the game's key from HKEY_LOCAL_MACHINE, which other
// programs change in the same Wine prefix, even while the window tests run
// (the registry tests, the player's run). A value of another type left there
// turns Load's open dialog into an error box that no test answers. So the
// process sees an HKEY_LOCAL_MACHINE of its own: an empty volatile key,
// removed at exit (and in any case when the registry is next loaded).
class WindowsTestProcess {
public:
    WindowsTestProcess()
    {
        qputenv("QT_FORCE_STDERR_LOGGING", "1");
        m_name = L"Software\\Duskmoor window test " + std::to_wstring(::GetCurrentProcessId());
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, m_name.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &m_machine, nullptr) != ERROR_SUCCESS ||
            ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, m_machine) != ERROR_SUCCESS)
            qFatal("the window tests cannot have a registry of their own");
    }
    ~WindowsTestProcess()
    {
        ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        ::RegDeleteTreeW(m_machine, nullptr);
        ::RegCloseKey(m_machine);
        ::RegDeleteKeyW(HKEY_CURRENT_USER, m_name.c_str());
    }
    WindowsTestProcess(const WindowsTestProcess&) = delete;
    WindowsTestProcess& operator=(const WindowsTestProcess&) = delete;

private:
    std::wstring m_name;
    HKEY m_machine = nullptr;
};

const WindowsTestProcess windowsTestProcess;
#endif

// How long a wait may last before the test is taken to hang.
constexpr int kHangGuardMs = 60000;

// Watches the application for the Show event of a modal widget of one class.
class ModalWatcher final : public QObject {
public:
    ModalWatcher(const char* className, std::function<void(QWidget*)> action)
        : QObject(qApp), m_className(className), m_action(std::move(action))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || m_fired || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!widget->isWindow() || !widget->isModal() || !widget->inherits(m_className.constData()))
            return false;
        m_fired = true;
        qApp->removeEventFilter(this);
        // Queued, so that it runs in the widget's own event loop, once the
        // show is complete.
        QPointer<QWidget> target(widget);
        QMetaObject::invokeMethod(
            this,
            [this, target] {
                if (target != nullptr && target->isVisible())
                    m_action(target);
                deleteLater();
            },
            Qt::QueuedConnection);
        return false;
    }

public:
    const QByteArray& className() const { return m_className; }

private:
    QByteArray m_className;
    std::function<void(QWidget*)> m_action;
    bool m_fired = false;
};

// The watchers armed and not yet done with.
std::vector<QPointer<ModalWatcher>>& watchers()
{
    static std::vector<QPointer<ModalWatcher>> armed;
    return armed;
}

bool armedFor(const char* className)
{
    for (const QPointer<ModalWatcher>& watcher : watchers()) {
        if (watcher != nullptr && watcher->className() == className)
            return true;
    }
    return false;
}

} // namespace

void whenModal(const char* className, std::function<void(QWidget*)> action)
{
    watchers().emplace_back(new ModalWatcher(className, std::move(action)));
}

void resetBetweenTests()
{
    for (const QPointer<ModalWatcher>& watcher : watchers())
        delete watcher.data();
    watchers().clear();
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        QCoreApplication::processEvents();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

std::shared_ptr<BoxSeen> expectErrorBox()
{
    auto seen = std::make_shared<BoxSeen>();
    whenModal("QMessageBox", [seen](QWidget* widget) {
        auto* box = static_cast<QMessageBox*>(widget);
        seen->shown = true;
        seen->caption = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        seen->detail = box->detailedText();
        const QList<QAbstractButton*> buttons = box->buttons();
        seen->buttons = static_cast<int>(std::count_if(buttons.begin(), buttons.end(), [box](QAbstractButton* b) {
            return box->buttonRole(b) != QMessageBox::ActionRole;
        }));
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    });
    return seen;
}

std::shared_ptr<DialogSeen> answerOpenDialog(const QString& path)
{
    auto seen = std::make_shared<DialogSeen>();
    whenModal("QFileDialog", [seen, path](QWidget* widget) {
        auto* dialog = static_cast<QFileDialog*>(widget);
        seen->shown = true;
        seen->title = dialog->windowTitle();
        seen->nameFilters = dialog->nameFilters();
        seen->directory = dialog->directory().absolutePath();
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(path);
        // QDialog's accept, which the file dialog overrides to take its choice.
        static_cast<QDialog*>(dialog)->accept();
    });
    return seen;
}

void keepSettingsApart()
{
    // Qt's test mode does not move QSettings' files on Windows: there every
    // test program would share one file, and the folder one program loaded
    // from would show in another's dialog when ctest runs them side by side.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/duskmoor-settings-XXXXXX"));
    static const bool set = [] {
        if (!folder.isValid())
            qFatal("cannot make a settings folder: %s", qPrintable(folder.errorString()));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
        // What the search for the SAVE folders keeps between runs, too.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(folder.path() + QStringLiteral("/cache")));
        return true;
    }();
    (void)set;
}

Window::Window()
{
    // What the editor keeps between runs stays out of the user's settings and
    // the other test programs'.
    QStandardPaths::setTestModeEnabled(true);
    keepSettingsApart();
    m_editor = std::make_unique<app::TEditor>();
    m_editor->show();
    if (!activate())
        qWarning("the editor window did not become active");
}

QString Window::caption() const
{
    return m_editor->windowHandle() != nullptr ? m_editor->windowHandle()->title() : QString();
}

bool Window::activate()
{
    // Activation arrives through the event queue, behind whatever a closed
    // dialog left there; it counts once it has stayed through a round of that
    // queue. The limit only guards against a hang.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kHangGuardMs) {
        QCoreApplication::processEvents();
        if (QApplication::activeWindow() == m_editor.get()) {
            QCoreApplication::processEvents();
            if (QApplication::activeWindow() == m_editor.get())
                return true;
        }
        m_editor->activateWindow();
        (void)QTest::qWaitForWindowActive(m_editor.get(), kHangGuardMs);
    }
    return false;
}

Window::~Window() = default;

bool Window::waitForSaveFolders()
{
    // The limit only guards against a hang; the search ends in well under a
    // second on a test's home folder.
    return QTest::qWaitFor([this] { return m_editor->saveFolderSearch().done() && !m_editor->saveFolderSearch().running(); },
                           60000);
}

std::shared_ptr<DialogSeen> Window::load(const QString& path)
{
    // A player who clicks Load at once sees the folders found so far; the
    // tests of what Load opens wait for the search, as a player who looks
    // at the window for a moment does.
    if (!waitForSaveFolders())
        QTest::qFail("the search for the SAVE folders did not end", __FILE__, __LINE__);
    auto seen = answerOpenDialog(path);
    // An error box that the test did not arm for would wait for a click that
    // never comes, and the test would hang to ctest's limit with nothing to
    // show; it fails the test with the box's text instead, and is closed.
    QPointer<ModalWatcher> unexpected;
    if (!armedFor("QMessageBox")) {
        unexpected = new ModalWatcher("QMessageBox", [](QWidget* widget) {
            const QString text = static_cast<QMessageBox*>(widget)->text();
            QTest::qFail(qPrintable(QStringLiteral("an error box at Load: ") + text), __FILE__, __LINE__);
            static_cast<QDialog*>(widget)->reject();
        });
    }
    click(find<QPushButton>(QStringLiteral("Laden")));
    delete unexpected.data();
    activate();
    return seen;
}

void Window::clickSave()
{
    click(find<QPushButton>(QStringLiteral("Speichern")));
}

void Window::showPage(const QString& caption)
{
    QTabBar* bar = find<QTabWidget>(QStringLiteral("Seiten"))->tabBar();
    for (int i = 0; i < bar->count(); ++i) {
        if (bar->tabText(i) == caption) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
            return;
        }
    }
    qWarning("no page %s", qPrintable(caption));
}

QString Window::currentPage() const
{
    return find<QTabWidget>(QStringLiteral("Seiten"))->currentWidget()->objectName();
}

void Window::click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
}

void Window::typeInto(const QString& fieldName, const QString& keys)
{
    app::NumericEdit* edit = field(fieldName);
    click(edit);
    QTest::keyClicks(edit, keys);
}

void Window::pressTab()
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
}

QString Window::focusName() const
{
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr)
        return {};
    // The page control takes the focus through its tab bar.
    if (qobject_cast<QTabBar*>(focus) != nullptr && focus->parentWidget() != nullptr)
        return focus->parentWidget()->objectName();
    return focus->objectName();
}

QString writeSavegame(const fixtures::TempDir& dir, const fixtures::SavegameBuilder& builder, const std::string& name)
{
    const std::string path = dir.file(name);
    builder.write(path);
    // As the editor names files: with the system's separators.
    return QDir::toNativeSeparators(QString::fromStdString(path));
}

#ifdef _WIN32
GameKey::GameKey(unsigned long type, const void* data, unsigned long size)
{
    HKEY key = nullptr;
    m_written = ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Corvant\\DUSKMOOR", 0, nullptr, REG_OPTION_VOLATILE,
                                  KEY_SET_VALUE, nullptr, &key, nullptr) == ERROR_SUCCESS
                && ::RegSetValueExW(key, L"INSTALL_PATH", 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
    if (key != nullptr)
        ::RegCloseKey(key);
}

GameKey::~GameKey()
{
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software");
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"Software");
}
#endif

} // namespace uitest
