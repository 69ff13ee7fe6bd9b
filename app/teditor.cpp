#include "app/teditor.h"

#include "app/accessiblenames.h"
#include "app/backupspage.h"
#include "app/damagewarning.h"
#include "app/errorbox.h"
#include "app/framestyle.h"
#include "app/pages.h"
#include "app/savenote.h"
#include "app/windowfont.h"
#include "base/errors.h"
#include "discovery/gamekey.h"
#include "discovery/installfolder.h"
#include "platform/paths.h"
#include "savegame/text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QDir>
#include <QFileDialog>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QKeySequence>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

namespace app {
namespace {

constexpr const char* kStartCaption = "Duskmoor - CharacterEditor";
constexpr const char* kCaptionPrefix = "Duskmoor - ";

// The open dialog `Datei`: one file, which need not exist, nor its folder.
class OpenDialog final : public QFileDialog {
public:
    explicit OpenDialog(QWidget* parent)
        : QFileDialog(parent, QCoreApplication::translate("OpenDialog", "Open savegame..."))
    {
        setObjectName(QStringLiteral("Datei"));
        setAcceptMode(QFileDialog::AcceptOpen);
        setFileMode(QFileDialog::AnyFile);
        setOption(QFileDialog::HideNameFilterDetails);
        setNameFilter(QCoreApplication::translate("OpenDialog", "Duskmoor savegame") + QStringLiteral(" (*.sav)"));
    }

    // Enter pressed while the file name's completion list shows closes the
    // dialog but not the list. A list still open when the dialog goes holds
    // the keyboard, and the window the dialog returns to is never made
    // active: clicks then move no focus and no field is ever left. So the
    // list goes first.
    void done(int result) override
    {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        QFileDialog::done(result);
    }
};

// A path as the player's system writes it (backslashes on Windows), which
// is how the editor names the file in its messages.
std::string nativePath(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdString();
}

// The one local file of a drag, if it carries exactly one and nothing else.
std::optional<QString> droppedFile(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls())
        return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return std::nullopt;
    const QString path = urls.front().toLocalFile();
    if (path.isEmpty() || QFileInfo(path).isDir())
        return std::nullopt;
    return path;
}

// The savegame's size and time, which change with every write; empty while
// there is no such file.
QString fingerprintOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return QStringLiteral("%1/%2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
}

// What the savegame holds: a file written anew with the same bytes, or put
// back as it was, is no change to tell.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// A caption with its key, for the tooltip: "Open a savegame (Ctrl+O)".
QString withKey(const QString& text, const QKeySequence& key)
{
    return QStringLiteral("%1 (%2)").arg(text, key.toString(QKeySequence::NativeText));
}

const QKeySequence kLoadKey(Qt::CTRL | Qt::Key_O);
const QKeySequence kSaveKey(Qt::CTRL | Qt::Key_S);

// "CO", "MP": a statistic as its label names it, without the colon.
QString statName(sheet::StatCode code)
{
    const std::string_view caption = sheet::statDef(code).caption;
    return QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size())).remove(QLatin1Char(':'));
}

} // namespace

void BarProgress::step()
{
    const int next = m_bar.value() + 1;
    m_bar.setValue(next > m_bar.maximum() ? m_bar.minimum() : next);
    // Loads and saves run to their end before the event loop runs again.
    m_bar.repaint();
}

TEditor::TEditor(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Editor"));
    installAccessibleRoles();
    setCaption(QString::fromLatin1(kStartCaption));
    setFont(windowFont(kWindowFontPixels));
    setFixedSize(464, 344);

    pageTabs = new QTabWidget(this);
    pageTabs->setObjectName(QStringLiteral("Seiten"));
    pageTabs->setGeometry(8, 0, 449, 297);
    pageTabs->setDocumentMode(true);
    pageTabs->tabBar()->setDrawBase(false);
    pageTabs->tabBar()->setStyleSheet(flatButtonTabs());
    setAcceptDrops(true);

    const Pages pages = buildPages(*pageTabs, m_sheet);
    std::tie(Abenteurer, Dieb, Moench, Zauberkundige) =
        std::tuple(pages.characters[0], pages.characters[1], pages.characters[2], pages.characters[3]);
    std::tie(restButton1, restButton2, restButton3, restButton4, restButton5, restButton6) = std::tuple(
        pages.rest[0], pages.rest[1], pages.rest[2], pages.rest[3], pages.rest[4], pages.rest[5]);
    Andere = pages.Andere;
    Hilfe = pages.Hilfe;
    HilfeText = pages.HilfeText;

    loadButton = new QPushButton(QStringLiteral("Load"), this);
    loadButton->setObjectName(QStringLiteral("Laden"));
    loadButton->setGeometry(20, 304, 110, 33);
    loadButton->setToolTip(withKey(tr("Open a savegame"), kLoadKey));
    saveButton = new QPushButton(QStringLiteral("Save"), this);
    saveButton->setObjectName(QStringLiteral("Speichern"));
    saveButton->setGeometry(144, 304, 110, 33);
    saveButton->setToolTip(withKey(tr("Write the characters into the savegame, keeping a backup of it"), kSaveKey));
    saveButton->setEnabled(false);

    Fortschritt = new QProgressBar(this);
    Fortschritt->setObjectName(QStringLiteral("Fortschritt"));
    Fortschritt->setGeometry(270, 304, 177, 33);
    Fortschritt->setRange(0, 12);
    Fortschritt->setValue(0);
    Fortschritt->setTextVisible(false);
    Fortschritt->setFocusPolicy(Qt::NoFocus);
    Fortschritt->setAccessibleName(tr("Progress of Load and Save"));
    m_progress = std::make_unique<BarProgress>(*Fortschritt);
    m_saveNote = new SaveNote(*Fortschritt);
    connect(m_saveNote, &SaveNote::loadAgainAsked, this, [this] { guarded([this] { loadAgainKeepingEdits(); }); });

    connect(loadButton, &QPushButton::clicked, this, [this] { guarded([this] { LadenClick(); }); });
    // The game's SAVE folders are looked for once from the start, so that
    // the first Load finds them ready; the window does not wait for them.
    m_search = new SaveFolderSearch(this);
    connect(m_search, &SaveFolderSearch::found, this, &TEditor::savePlacesFound);
    m_search->start();
    connect(saveButton, &QPushButton::clicked, this, [this] { guarded([this] { SpeichernClick(); }); });
    for (QPushButton* rest : {restButton1, restButton2, restButton3, restButton4, restButton5, restButton6})
        connect(rest, &QPushButton::clicked, this, [this, rest] { guarded([this, rest] { RastenClick(rest); }); });
    // A page change leaves a typed field even where the focus did not move.
    connect(pageTabs, &QTabWidget::currentChanged, this, [this] { guarded([this] { leaveTypedFields(); }); });
    for (int i = 0; i < sheet::kFieldCount; ++i) {
        NumericEdit* edit = m_sheet.edit(i);
        connect(edit, &NumericEdit::invalidEntry, this,
                [this](QObject* sender) { guarded([this, sender] { InvalidEntry(sender); }); });
        connect(edit, &QLineEdit::textEdited, this, [this] { edited(); });
        connect(edit, &NumericEdit::editRefused, this, &TEditor::editRefused);
    }
    addShortcuts();

    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());

    FormCreate();
}

TEditor::~TEditor()
{
    FormDestroy();
}

void TEditor::openAtStart(const QString& path)
{
    guarded([&] { loadFile(nativePath(path)); });
}

void TEditor::openAtStartNative(const std::string& path)
{
    guarded([&] { loadFile(platform::fromPath(std::filesystem::absolute(platform::toPath(path)))); });
}

void TEditor::loadFile(const std::string& path)
{
    startCommand();
    load(path);
}

void TEditor::startCommand()
{
    leaveTypedFields();
    Fortschritt->setValue(Fortschritt->minimum());
}

void TEditor::leaveTypedFields()
{
    for (int i = 0; i < sheet::kFieldCount; ++i)
        m_sheet.edit(i)->leaveIfTyped();
}

QWidget* TEditor::pageForSlot(int playerSlot) const
{
    switch (playerSlot) {
    case 0:
    case 1:
        return Abenteurer;
    case 2:
        return Dieb;
    case 3:
        return Moench;
    case 4:
        return Zauberkundige;
    default:
        return nullptr;
    }
}

void TEditor::finishProgress()
{
    Fortschritt->setValue(Fortschritt->maximum());
    Fortschritt->setValue(Fortschritt->minimum());
}

void TEditor::savePlacesFound()
{
    if (Datei == nullptr)
        return;
    QList<SavePlace> added;
    for (const SavePlace& place : m_search->folders().places) {
        const bool shown = std::any_of(m_savePlaces.begin(), m_savePlaces.end(),
                                       [&](const SavePlace& p) { return p.folder == place.folder; });
        if (!shown)
            added.push_back(place);
    }
    m_savePlaces += added;
    addSidebarPlaces(*Datei, added);
}

void TEditor::LadenClick()
{
    startCommand();
    if (!mayDropEdits(Dropping::Load))
        return;
#ifdef _WIN32
    // A registry value that is not text is an error of its own, as ever; on
    // Windows reading it takes no time.
    (void)discovery::savegameFolder();
#else
    // The same error on the first Load too, before the search has read the
    // prefix's registry: the one value is read here, which is quick.
    if (!m_search->done())
        (void)discovery::readInstallPath();
#endif
    // The dialog never waits for the search: until it has ended, it opens
    // where it did last, or in the folder of the savegame loaded last.
    if (m_search->done()) {
        const SaveFolders& folders = m_search->folders();
#ifndef _WIN32
        if (!folders.registryError.isEmpty()) {
            m_search->start();
            throw base::RegistryTypeError(std::string(discovery::kInstallValue));
        }
#endif
        if (!folders.start.isEmpty())
            m_initialFolder = folders.start;
        m_savePlaces = folders.places;
        // Looked for again for the next Load, so that a game installed
        // meanwhile shows there; unchanged prefixes are not read again.
        m_search->start();
    } else if (m_initialFolder.isEmpty()) {
        m_initialFolder = lastLoadedFolder();
    }
    const std::optional<QString> chosen = chooseSavegame();
    if (!chosen) {
        finishProgress();
        return;
    }
    load(nativePath(*chosen));
}

std::optional<QString> TEditor::chooseSavegame()
{
    // A new dialog each time, so that nothing of the last one (its selection,
    // its file list still being read, its completion list) reaches this one.
    // Its own default folder, where none is set, is the one last visited.
    // Made first, so that it ends after the dialog has written its state.
    FileDialogState dialogState;
    OpenDialog dialog(this);
    dialogState.restore(dialog);
    Datei = &dialog;
    if (!m_initialFolder.isEmpty())
        dialog.setDirectory(m_initialFolder);
    addSidebarPlaces(dialog, m_savePlaces);
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    Datei = nullptr;
    const QString chosen = dialog.selectedFiles().value(0);
    // A completion list left open by the dialog would hold the keyboard and
    // keep this window from becoming active again.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    activateWindow();
    if (!confirmed)
        return std::nullopt;
    return chosen;
}

void TEditor::load(const std::string& path)
{
    // A save's or a restore's confirmation goes with the next Load.
    setWindowTitle(m_caption);
    m_saveNote->hide();
    try {
        m_session->ReadSavegame(path);
    } catch (...) {
        // A load that got as far as reading the file has replaced what Save
        // would write, so Save waits for a load that runs to its end; a load
        // that could not open the file changed nothing. The error goes on to
        // the error box.
        saveButton->setEnabled(m_session->canSave());
        // A savegame that no longer loads may be restored from its backups.
        if (!m_session->canSave()) {
            backupsPage().loadFailed(path);
            offerBackupsPage();
        }
        showUnsavedMark();
        throw;
    }
    if (QWidget* page = pageForSlot(m_session->data().FPlayerSlot))
        pageTabs->setCurrentWidget(page);
    // "[*]" in a window title marks unsaved changes unless it is doubled.
    QString title = QString::fromStdString(savegame::windows1252ToUtf8(m_session->data().title()));
    title.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
    setCaption(QString::fromLatin1(kCaptionPrefix) + title);
    m_unsavedEdits = false;
    m_saved = false;
    lockEdits(false);
    m_baseTexts.clear();
    for (int i = 0; i < sheet::kFieldCount; ++i)
        m_baseTexts.push_back(m_sheet.field(i).fieldText());
    m_restsSinceBase.clear();
    watchSavegame();
    setWindowModified(false);
    saveButton->setEnabled(true);
    // Written only when it changes: a start with the savegame of last time
    // writes nothing before its first frame.
    if (lastLoadedFolder() != QFileInfo(QString::fromStdString(path)).absolutePath())
        rememberLoadedSavegame(QString::fromStdString(path));
    backupsPage().loaded(path);
    offerBackupsPage();
    finishProgress();
    DamageWarning::showAfterLoad(*m_session, path);
}

BackupsPage& TEditor::backupsPage()
{
    if (m_backupsPage == nullptr) {
        m_backupsPage = new BackupsPage(
            m_sheet, [this](const std::string& path, const savegame::RestoreResult& r) { restored(path, r); }, this);
        m_backupsPage->hide();
        // Shown after the fields of the page left were left.
        connect(pageTabs, &QTabWidget::currentChanged, m_backupsPage, [this] {
            if (pageTabs->currentWidget() == m_backupsPage)
                guarded([this] { m_backupsPage->refresh(); });
        });
        connect(m_backupsPage, &BackupsPage::editsChanged, this, &TEditor::showUnsavedMark);
    }
    return *m_backupsPage;
}

void TEditor::offerBackupsPage()
{
    if (m_backupsPage == nullptr || pageTabs->indexOf(m_backupsPage) >= 0
        || !(m_unsavedEdits || m_backupsPage->hasBackups()))
        return;
    pageTabs->addTab(m_backupsPage, tr("Backups"));
    // In the focus order where the page stands, after the help text.
    QWidget* previous = HilfeText;
    for (QWidget* next : m_backupsPage->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (next->focusPolicy() == Qt::NoFocus)
            continue;
        setTabOrder(previous, next);
        previous = next;
    }
}

void TEditor::restored(const std::string& path, const savegame::RestoreResult& result)
{
    // The player stays where the restore was started, not on the page of
    // the savegame's player that the load shows.
    const QPointer<QWidget> startedFrom = QApplication::focusWidget();
    loadFile(path);
    pageTabs->setCurrentWidget(m_backupsPage);
    if (startedFrom != nullptr && startedFrom->isVisible() && startedFrom->isEnabled())
        startedFrom->setFocus(Qt::OtherFocusReason);
    else
        focusPage(m_backupsPage);
    // "[*]" in a window title marks unsaved changes unless it is doubled.
    const auto nameOf = [](const std::string& file) {
        QString name = QFileInfo(QString::fromStdString(file)).fileName();
        return name.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
    };
    QString caption = m_caption + tr(" - restored from %1").arg(nameOf(result.restoredFrom));
    if (!result.keptAs.empty())
        caption += tr("; the savegame as it was is kept as %1").arg(nameOf(result.keptAs));
    setWindowTitle(caption);
    // Said where the player looks, as a save is: the caption is cut.
    const auto fileName = [](const std::string& file) { return QFileInfo(QString::fromStdString(file)).fileName(); };
    m_saveNote->showRestored(fileName(result.restoredFrom),
                             result.keptAs.empty() ? QString() : fileName(result.keptAs));
    if (!result.warning.empty())
        showWarningBox(QString::fromStdString(result.warning));
}

void TEditor::dragEnterEvent(QDragEnterEvent* event)
{
    if (droppedFile(event->mimeData()))
        event->acceptProposedAction();
}

void TEditor::dragMoveEvent(QDragMoveEvent* event)
{
    if (droppedFile(event->mimeData()))
        event->acceptProposedAction();
}

void TEditor::dropEvent(QDropEvent* event)
{
    const std::optional<QString> path = droppedFile(event->mimeData());
    if (!path)
        return;
    event->acceptProposedAction();
    activateWindow();
    guarded([&] {
        if (mayDropEdits(Dropping::Load))
            loadFile(nativePath(*path));
    });
}

void TEditor::FormCreate()
{
    m_session.emplace(m_sheet, *m_progress);
    pageTabs->setCurrentWidget(Hilfe);
}

void TEditor::InvalidEntry(QObject* Sender)
{
    if (auto* field = qobject_cast<NumericEdit*>(Sender))
        sheet::clampToLimits(*field);
}

void TEditor::SpeichernClick()
{
    startCommand();
    savegame::SaveResult saved;
    try {
        saved = m_session->WriteSavegame();
    } catch (...) {
        // Save stays for a retry unless the file was written to.
        saveButton->setEnabled(m_session->canSave());
        // Its error tells of a savegame changed or gone; the watcher need not.
        m_onDisk = fingerprintOf(QString::fromStdString(m_session->globals().SaveFileName));
        m_changeToTell = false;
        throw;
    }
    finishProgress();
    // The file has grown; what is held in memory no longer describes it.
    saveButton->setEnabled(false);
    m_unsavedEdits = false;
    m_saved = true;
    m_baseTexts.clear();
    for (int i = 0; i < sheet::kFieldCount; ++i)
        m_baseTexts.push_back(m_sheet.field(i).fieldText());
    m_restsSinceBase.clear();
    lockEdits(true);
    // The file written is the one on disk now: no change to tell.
    const QString written = QString::fromStdString(m_session->globals().SaveFileName);
    m_onDisk = fingerprintOf(written);
    m_contentKnown = contentOf(written);
    if (m_backupsPage != nullptr) {
        m_backupsPage->saved();
        offerBackupsPage();
    }
    setWindowTitle(m_caption);
    showUnsavedMark();
    // Said where the player looks, with where the file as it was went.
    if (saved.unchanged)
        m_saveNote->showUnchanged(); // nothing written, no backup spent
    else
        m_saveNote->showSaved(QFileInfo(QString::fromStdString(saved.backupPath)).fileName());
    if (!saved.warning.empty())
        showWarningBox(QString::fromStdString(saved.warning));
}

void TEditor::setCaption(const QString& caption)
{
    // "[*]" is where Qt shows the unsaved mark; a title's own is doubled.
    m_caption = caption + QLatin1String("[*]");
    setWindowTitle(m_caption);
}

void TEditor::edited()
{
    m_unsavedEdits = true;
    offerBackupsPage();
    if (!m_saveNote->offersLoadAgain())
        m_saveNote->hide();
    if (windowTitle() != m_caption)
        setWindowTitle(m_caption);
    showUnsavedMark();
}

int TEditor::editCount()
{
    // Edits with no savegame loaded whole are edits of nothing.
    return m_unsavedEdits && m_backupsPage != nullptr ? m_backupsPage->editCount() : 0;
}

void TEditor::showUnsavedMark()
{
    setWindowModified(editCount() > 0);
}

namespace {

// A box that asks what becomes of edits, in the window's font: a box is a
// window of its own and would get the platform's message font.
void prepareEditsBox(QMessageBox& box, const QString& informative)
{
    box.setFont(windowFont(kWindowFontPixels));
    box.setInformativeText(informative);
}

} // namespace

bool TEditor::mayDropEdits(Dropping why)
{
    if (!m_unsavedEdits)
        return true;
    leaveTypedFields();
    // No savegame, or every edit put back: nothing to lose.
    const int edits = editCount();
    if (edits == 0)
        return true;
    if (saveButton->isEnabled())
        return askToSave(why, edits);
    if (m_saved)
        return askToLoadAgain(why, edits);
    // A Load stopped part-way: no Save could write them.
    return true;
}

bool TEditor::askToSave(Dropping why, int edits)
{
    const QString file = QFileInfo(QString::fromStdString(m_session->globals().SaveFileName)).fileName();
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kStartCaption),
                    why == Dropping::Close ? tr("Save the changes to '%1' before closing?").arg(file)
                                           : tr("Save the changes to '%1' before loading?").arg(file),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    prepareEditsBox(box, edits == 1 ? tr("Without saving, the edit made since the last Load is lost.")
                                    : tr("Without saving, the %1 edits made since the last Load are lost.")
                                          .arg(edits));
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        guarded([this] { SpeichernClick(); });
        // A save that failed has said why; the window stays with the edits.
        return !m_unsavedEdits;
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

bool TEditor::askToLoadAgain(Dropping why, int edits)
{
    const QString file = QFileInfo(QString::fromStdString(m_session->globals().SaveFileName)).fileName();
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kStartCaption),
                    edits == 1 ? tr("The edit made since '%1' was saved cannot be saved until the savegame is "
                                    "loaded again.")
                                     .arg(file)
                               : tr("The %1 edits made since '%2' was saved cannot be saved until the savegame "
                                    "is loaded again.")
                                     .arg(edits)
                                     .arg(file),
                    QMessageBox::Discard | QMessageBox::Cancel, this);
    QPushButton* again = box.addButton(tr("Load Again"), QMessageBox::AcceptRole);
    const QString drops = edits == 1 ? (why == Dropping::Close ? tr("Closing drops it.") : tr("Loading drops it."))
                                     : (why == Dropping::Close ? tr("Closing drops them.") : tr("Loading drops them."));
    prepareEditsBox(box, drops
                             + QLatin1Char(' ')
                             + tr("Load Again loads '%1' again and keeps the edits, so that Save can write them.")
                                   .arg(file));
    box.setDefaultButton(again);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    if (box.clickedButton() == again) {
        // The player sees the edits on the savegame as it is now, and saves
        // them or not: neither the close nor the Load goes on.
        guarded([this] { loadAgainKeepingEdits(); });
        return false;
    }
    return box.clickedButton() == box.button(QMessageBox::Discard);
}

void TEditor::loadAgainKeepingEdits()
{
    leaveTypedFields();
    std::vector<std::pair<int, std::string>> typed;
    for (int i = 0; i < sheet::kFieldCount; ++i) {
        std::string text = m_sheet.field(i).fieldText();
        if (text != m_baseTexts.at(static_cast<std::size_t>(i)))
            typed.emplace_back(i, std::move(text));
    }
    const std::vector<int> rests = m_restsSinceBase;
    const std::string path = m_session->globals().SaveFileName;
    loadFile(path);
    // Each field as the player left it, within the limits of the savegame
    // loaded now (its Strength is the one saved).
    const auto retype = [&] {
        for (const auto& [index, text] : typed) {
            sheet::NumberField& field = m_sheet.field(index);
            field.setFieldText(text);
            if (field.leave())
                sheet::clampToLimits(field);
        }
    };
    retype();
    for (const int slot : rests) {
        m_session->Rest(slot);
        backupsPage().rested(slot);
    }
    // A field typed after a Rest holds what was typed.
    retype();
    m_restsSinceBase = rests;
    if (!typed.empty() || !rests.empty())
        edited();
}

void TEditor::closeEvent(QCloseEvent* event)
{
    if (mayDropEdits(Dropping::Close))
        event->accept();
    else
        event->ignore();
}

void TEditor::FormDestroy()
{
    m_session->release();
    m_session.reset();
}

void TEditor::RastenClick(QObject* Sender)
{
    leaveTypedFields();
    const std::array buttons{restButton1, restButton2, restButton3, restButton4, restButton5, restButton6};
    for (int slot = 1; slot <= 6; ++slot) {
        if (Sender == buttons[static_cast<std::size_t>(slot - 1)]) {
            const QList<sheet::StatCode> changes = slot == 3 || slot == 4
                                                       ? QList{sheet::StatCode::KA, sheet::StatCode::WA}
                                                       : QList{sheet::StatCode::KA};
            const auto textOf = [this, slot](sheet::StatCode code) {
                return QString::fromStdString(m_sheet.field(sheet::fieldIndex(code, slot).value()).fieldText());
            };
            QStringList before;
            for (const sheet::StatCode code : changes)
                before << textOf(code);
            m_session->Rest(slot);
            if (m_backupsPage != nullptr)
                m_backupsPage->rested(slot);
            m_restsSinceBase.push_back(slot);
            edited();
            // Said where Save's result is, so that a player who cannot see
            // the fields hears what changed.
            QStringList what;
            for (qsizetype i = 0; i < changes.size(); ++i)
                what << tr("%1 %2 to %3").arg(statName(changes[i]), before[i], textOf(changes[i]));
            m_saveNote->showRested(tr("%1 rested").arg(characterName(slot)), what.join(QLatin1String(", ")));
        }
    }
}

void TEditor::lockEdits(bool locked)
{
    for (int i = 0; i < sheet::kFieldCount; ++i)
        m_sheet.edit(i)->setReadOnly(locked || sheet::fieldTable()[static_cast<std::size_t>(i)].readOnly);
    for (QPushButton* rest : {restButton1, restButton2, restButton3, restButton4, restButton5, restButton6})
        rest->setEnabled(!locked);
}

void TEditor::editRefused()
{
    if (!m_saved)
        return;
    QApplication::beep();
    m_saveNote->showLoadFirst(QFileInfo(QString::fromStdString(m_session->globals().SaveFileName)).fileName());
}

void TEditor::watchSavegame()
{
    if (m_watcher == nullptr) {
        m_watcher = new QFileSystemWatcher(this);
        connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &TEditor::checkSavegameOnDisk);
        // A savegame replaced by a rename is seen by its folder only.
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &TEditor::checkSavegameOnDisk);
    }
    const QStringList watched = m_watcher->files() + m_watcher->directories();
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
    const QString path = QString::fromStdString(m_session->globals().SaveFileName);
    m_onDisk = fingerprintOf(path);
    m_contentKnown = contentOf(path);
    m_changeToTell = false;
    m_watching = !m_onDisk.isEmpty();
    if (m_watching)
        m_watcher->addPaths({path, QFileInfo(path).absolutePath()});
}

void TEditor::checkSavegameOnDisk()
{
    if (!m_watching)
        return;
    const QString path = QString::fromStdString(m_session->globals().SaveFileName);
    const QString now = fingerprintOf(path);
    // Gone for a moment while the game writes it anew: its folder tells
    // when it is back.
    if (now.isEmpty() || now == m_onDisk)
        return;
    if (!m_watcher->files().contains(path))
        m_watcher->addPath(path);
    m_onDisk = now;
    m_changeToTell = contentOf(path) != m_contentKnown;
    askAboutChangeOnDisk();
}

void TEditor::askAboutChangeOnDisk()
{
    if (!m_changeToTell)
        return;
    m_changeToTell = false;
    // Told where Save's result is, and to a screen reader, without a box
    // that would take the keyboard from what the player is typing.
    m_saveNote->showChangedOnDisk(QFileInfo(QString::fromStdString(m_session->globals().SaveFileName)).fileName(),
                                  m_unsavedEdits && editCount() > 0);
}

void TEditor::addShortcuts()
{
    const auto add = [this](const QKeySequence& key, const std::function<void()>& action) {
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, [action] { guarded(action); });
    };
    add(kLoadKey, [this] { loadButton->click(); });
    add(kSaveKey, [this] { saveButton->click(); });
    add(QKeySequence(Qt::Key_F1), [this] {
        pageTabs->setCurrentWidget(Hilfe);
        focusPage(Hilfe);
    });
    for (const QKeySequence& key : {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)})
        add(key, [this] { turnPage(1); });
    for (const QKeySequence& key :
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::Key_PageUp)})
        add(key, [this] { turnPage(-1); });
}

void TEditor::turnPage(int step)
{
    const int count = pageTabs->count();
    const int index = (pageTabs->currentIndex() + step + count) % count;
    pageTabs->setCurrentIndex(index);
    focusPage(pageTabs->widget(index));
}

void TEditor::focusPage(QWidget* page)
{
    for (QWidget* next = page->nextInFocusChain(); next != nullptr && next != page; next = next->nextInFocusChain()) {
        if (page->isAncestorOf(next) && next->isEnabled() && next->isVisibleTo(page)
            && (next->focusPolicy() & Qt::TabFocus) != 0) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    pageTabs->setFocus(Qt::TabFocusReason);
}

} // namespace app
