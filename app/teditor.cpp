#include "app/teditor.h"

#include "app/accessiblenames.h"
#include "app/backupspage.h"
#include "app/damagewarning.h"
#include "app/errorbox.h"
#include "app/framestyle.h"
#include "app/helptext.h"
#include "app/pagelayout.h"
#include "app/pictures.h"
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
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextOption>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>
#include <vector>

namespace app {
namespace {

constexpr int kLabelFontPixels = 16;
constexpr const char* kStartCaption = "Duskmoor - CharacterEditor";
constexpr const char* kCaptionPrefix = "Duskmoor - ";

QRect rectOf(const Box& box)
{
    return {box.x, box.y, box.width, box.height};
}

// A label's caption: its own, or its statistic's from the statistics' table.
QString captionOf(const char* caption, std::optional<sheet::StatCode> code)
{
    if (caption != nullptr)
        return QString::fromLatin1(caption);
    const std::string_view text = sheet::statDef(code.value()).caption;
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel* newLabel(const QString& caption, int number, const Box& box, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QStringLiteral("Label%1").arg(number));
    label->setFont(windowFont(kLabelFontPixels));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(rectOf(box));
    return label;
}

PictureLabel* newPicture(const char* name, const char* path, PictureLabel::Ground ground, const Box& box,
                         QWidget* parent)
{
    auto* label = new PictureLabel(QString::fromLatin1(path), ground, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(rectOf(box));
    return label;
}

// The help text's font: the window's, with its letters drawn closer where the
// widest line that cannot wrap (a rule of equals signs) would be cut at the
// right edge in it. The text was laid out for a font that is narrower than
// the ones that stand in for it.
QFont fittedHelpFont(const QPlainTextEdit& help)
{
    QFont font = help.font();
    const QString widest = helpLines().value(1);
    const int scrollBar = help.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &help);
    // The document's margin on either side and the cursor at the line's end.
    const qreal margins = 2 * help.document()->documentMargin() + help.cursorWidth() + 1;
    const qreal available = help.contentsRect().width() - scrollBar - margins;
    const qreal needed = QFontMetricsF(font).horizontalAdvance(widest);
    if (needed > available && !widest.isEmpty()) {
#ifdef Q_OS_WIN
        // Windows' font engine (GDI) leaves out narrow letters such as "I"
        // and "." where letters are spaced closer; the letters themselves
        // are drawn narrower instead.
        // Stretch goes in whole percent and the engine rounds each letter's
        // width, so the first guess may still be a pixel too wide.
        for (int stretch = static_cast<int>(std::floor(100 * available / needed)); stretch >= 50; --stretch) {
            font.setStretch(stretch);
            if (QFontMetricsF(font).horizontalAdvance(widest) <= available)
                break;
        }
#else
        // Rounded down to a quarter pixel, as the font engine places letters.
        const qreal tighter = std::floor(4 * (available - needed) / static_cast<qreal>(widest.size())) / 4;
        font.setLetterSpacing(QFont::AbsoluteSpacing, tighter);
#endif
    }
    return font;
}

// The open dialog `Datei`: one file, which need not exist, nor its folder.
class OpenDialog final : public QFileDialog {
public:
    explicit OpenDialog(QWidget* parent) : QFileDialog(parent, QStringLiteral("Öffne Spielstand..."))
    {
        setObjectName(QStringLiteral("Datei"));
        setAcceptMode(QFileDialog::AcceptOpen);
        setFileMode(QFileDialog::AnyFile);
        setOption(QFileDialog::HideNameFilterDetails);
        setNameFilter(QStringLiteral("Duskmoor-Spielstand (*.sav)"));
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
    setCaption(QString::fromLatin1(kStartCaption));
    setFont(windowFont(kWindowFontPixels));
    setFixedSize(464, 344);

    Seiten = new QTabWidget(this);
    Seiten->setObjectName(QStringLiteral("Seiten"));
    Seiten->setGeometry(8, 0, 449, 297);
    Seiten->setDocumentMode(true);
    Seiten->tabBar()->setDrawBase(false);
    Seiten->tabBar()->setStyleSheet(flatButtonTabs());
    setAcceptDrops(true);

    // Qt's focus order is the order in which the controls are made, so they
    // are made in the window's focus order and nothing needs reordering.
    for (const CharacterPage& page : characterPages())
        buildCharacterPage(page);
    buildCompanionPage();
    buildHelpPage();

    Laden = new QPushButton(QStringLiteral("Load"), this);
    Laden->setObjectName(QStringLiteral("Laden"));
    Laden->setGeometry(20, 304, 110, 33);
    Laden->setToolTip(QStringLiteral("Open a savegame"));
    Speichern = new QPushButton(QStringLiteral("Save"), this);
    Speichern->setObjectName(QStringLiteral("Speichern"));
    Speichern->setGeometry(144, 304, 110, 33);
    Speichern->setToolTip(QStringLiteral("Write the characters into the savegame, keeping a backup of it"));
    Speichern->setEnabled(false);

    Fortschritt = new QProgressBar(this);
    Fortschritt->setObjectName(QStringLiteral("Fortschritt"));
    Fortschritt->setGeometry(270, 304, 177, 33);
    Fortschritt->setRange(0, 12);
    Fortschritt->setValue(0);
    Fortschritt->setTextVisible(false);
    Fortschritt->setFocusPolicy(Qt::NoFocus);
    Fortschritt->setAccessibleName(QStringLiteral("Progress of Load and Save"));
    m_progress = std::make_unique<BarProgress>(*Fortschritt);

    connect(Laden, &QPushButton::clicked, this, [this] { guarded([this] { LadenClick(); }); });
    // The game's SAVE folders are looked for once from the start, so that
    // the first Load finds them ready; the window does not wait for them.
    m_search = new SaveFolderSearch(this);
    connect(m_search, &SaveFolderSearch::found, this, &TEditor::savePlacesFound);
    m_search->start();
    connect(Speichern, &QPushButton::clicked, this, [this] { guarded([this] { SpeichernClick(); }); });
    for (QPushButton* rest : {Rasten1, Rasten2, Rasten3, Rasten4, Rasten5, Rasten6})
        connect(rest, &QPushButton::clicked, this, [this, rest] { guarded([this, rest] { RastenClick(rest); }); });
    // A page change leaves a typed field even where the focus did not move.
    connect(Seiten, &QTabWidget::currentChanged, this, [this] { guarded([this] { leaveTypedFields(); }); });
    for (int i = 0; i < sheet::kFieldCount; ++i) {
        NumericEdit* edit = m_sheet.edit(i);
        connect(edit, &NumericEdit::invalidEntry, this,
                [this](QObject* sender) { guarded([this, sender] { InvalidEntry(sender); }); });
        connect(edit, &QLineEdit::textEdited, this, [this] { edited(); });
    }

    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());

    FormCreate();
}

TEditor::~TEditor()
{
    FormDestroy();
}

NumericEdit* TEditor::newField(sheet::StatCode code, int slot, const Box& box, QWidget* parent)
{
    const int index = sheet::fieldIndex(code, slot).value();
    const sheet::FieldDef& def = sheet::fieldTable()[static_cast<std::size_t>(index)];
    auto* edit = new NumericEdit(def, parent);
    edit->setGeometry(rectOf(box));
    nameField(*edit, def);
    m_sheet.place(edit);
    return edit;
}

void TEditor::newFocusables(std::vector<Focusable> items, int slot, QWidget* parent)
{
    std::ranges::sort(items, {}, &Focusable::focus);
    for (const Focusable& item : items) {
        if (item.kind == ItemKind::Field)
            newField(item.code, slot, item.box, parent);
        else
            newRestButton(slot, item.box, parent);
    }
}

QPushButton* TEditor::newRestButton(int slot, const Box& box, QWidget* parent)
{
    auto* button = new QPushButton(QStringLiteral("Rest"), parent);
    button->setObjectName(QStringLiteral("Rasten%1").arg(slot));
    button->setGeometry(rectOf(box));
    nameRestButton(*button, slot);
    QPushButton** const buttons[] = {&Rasten1, &Rasten2, &Rasten3, &Rasten4, &Rasten5, &Rasten6};
    *buttons[slot - 1] = button;
    return button;
}

void TEditor::buildCharacterPage(const CharacterPage& page)
{
    auto* tab = new QWidget;
    tab->setObjectName(QString::fromLatin1(page.name));
    Seiten->addTab(tab, QString::fromLatin1(page.caption));
    QWidget** const pages[] = {&Abenteurer, &Dieb, &Moench, &Zauberkundige};
    *pages[page.slot - 1] = tab;
    tab->setAccessibleName(characterName(page.slot));

    newPicture(page.portrait, page.picture, PictureLabel::Ground::Kept, {8, 16, 159, 239}, tab)
        ->setAccessibleName(QStringLiteral("Portrait of the ") + characterName(page.slot));

    std::size_t label = 0;
    const auto groups = characterGroups();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const LayoutGroup& group = groups[g];
        auto* box = new QGroupBox(tab);
        box->setObjectName(QString::fromLatin1(page.groups[g]));
        if (group.caption != nullptr)
            box->setTitle(QString::fromLatin1(group.caption));
        else
            box->setAccessibleName(characterName(page.slot) + QStringLiteral(", purse and provisions"));
        box->setGeometry(rectOf(group.box));

        std::vector<Focusable> focusables;
        std::vector<std::pair<QLabel*, sheet::StatCode>> labels;
        for (const LayoutItem& item : group.items) {
            if (item.kind == ItemKind::Label)
                labels.emplace_back(newLabel(captionOf(item.caption, item.code), page.labels[label++], item.box, box),
                                    item.code.value());
            else
                focusables.push_back({page.slot == 4 ? item.mageFocus : item.focus, item.kind,
                                      item.code.value_or(sheet::StatCode::EP), item.box});
        }
        newFocusables(std::move(focusables), page.slot, box);
        tieLabels(labels, page.slot);
    }
}

void TEditor::buildCompanionPage()
{
    Andere = new QWidget;
    Andere->setObjectName(QStringLiteral("Andere"));
    Seiten->addTab(Andere, QStringLiteral("Others"));
    Andere->setAccessibleName(QStringLiteral("Others"));
    newPicture("Image1", ":/group.png", PictureLabel::Ground::Transparent, {152, 8, 241, 249}, Andere)
        ->setAccessibleName(QStringLiteral("Picture of Hadro and Venka"));

    const auto& boxes = companionBoxes();
    for (std::size_t b = 0; b < boxes.size(); ++b) {
        const CompanionBox& companion = boxes[b];
        auto* box = new QGroupBox(QString::fromLatin1(companion.caption), Andere);
        box->setObjectName(QString::fromLatin1(companion.name));
        box->setGeometry(rectOf(companion.box));

        std::vector<Focusable> focusables;
        std::vector<std::pair<QLabel*, sheet::StatCode>> labels;
        for (const CompanionItem& item : companionItems()) {
            if (item.kind == ItemKind::Label)
                labels.emplace_back(newLabel(captionOf(item.caption, item.code), item.labels[b], item.box, box),
                                    item.code.value());
            else
                focusables.push_back({item.focus[b], item.kind, item.code.value_or(sheet::StatCode::EP), item.box});
        }
        newFocusables(std::move(focusables), companion.slot, box);
        tieLabels(labels, companion.slot);
    }
}

void TEditor::tieLabels(const std::vector<std::pair<QLabel*, sheet::StatCode>>& labels, int slot)
{
    for (const auto& [label, code] : labels)
        tieLabel(*label, *m_sheet.edit(sheet::fieldIndex(code, slot).value()));
}

void TEditor::buildHelpPage()
{
    Hilfe = new QWidget;
    Hilfe->setObjectName(QStringLiteral("Hilfe"));
    Seiten->addTab(Hilfe, QStringLiteral("Help"));
    Hilfe->setAccessibleName(QStringLiteral("Help"));
    HilfeText = new QPlainTextEdit(Hilfe);
    HilfeText->setObjectName(QStringLiteral("HilfeText"));
    HilfeText->setAccessibleName(QStringLiteral("Help and limits"));
    HilfeText->setGeometry(8, 8, 425, 249);
    HilfeText->setReadOnly(true);
    HilfeText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    HilfeText->setFocusPolicy(Qt::StrongFocus);
    HilfeText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    HilfeText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    HilfeText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Lines break between words only, so a rule of equals signs stays one
    // line; the letters are drawn just close enough for it to fit.
    HilfeText->setWordWrapMode(QTextOption::WordWrap);
    HilfeText->setFont(fittedHelpFont(*HilfeText));
    HilfeText->setTabChangesFocus(true);
    // A savegame dropped on the help text is the window's.
    HilfeText->setAcceptDrops(false);
    HilfeText->setPlainText(helpLines().join(QLatin1Char('\n')));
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
    leaveTypedFields();
    Fortschritt->setValue(Fortschritt->minimum());
    readChosenFile(path);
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
    leaveTypedFields();
    Fortschritt->setValue(Fortschritt->minimum());
#ifdef _WIN32
    // A registry value that is not text is an error of its own, as ever; on
    // Windows reading it takes no time.
    (void)discovery::savegameFolder();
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
    readChosenFile(nativePath(*chosen));
}

std::optional<QString> TEditor::chooseSavegame()
{
    // A new dialog each time, so that nothing of the last one (its selection,
    // its file list still being read, its completion list) reaches this one.
    // Its own default folder, where none is set, is the one last visited.
    OpenDialog dialog(this);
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

void TEditor::readChosenFile(const std::string& path)
{
    // A save's confirmation goes with the next Load.
    setWindowTitle(m_caption);
    try {
        m_session->ReadSavegame(path);
    } catch (...) {
        // A load that got as far as reading the file has replaced what Save
        // would write, so Save waits for a load that runs to its end; a load
        // that could not open the file changed nothing. The error goes on to
        // the error box.
        Speichern->setEnabled(m_session->canSave());
        // A savegame that no longer loads may be restored from its backups.
        if (!m_session->canSave()) {
            backupsPage().loadFailed(path);
            offerBackupsPage();
        }
        throw;
    }
    if (QWidget* page = pageForSlot(m_session->data().FPlayerSlot))
        Seiten->setCurrentWidget(page);
    // "[*]" in a window title marks unsaved changes unless it is doubled.
    QString title = QString::fromStdString(savegame::windows1252ToUtf8(m_session->data().title()));
    title.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
    setCaption(QString::fromLatin1(kCaptionPrefix) + title);
    m_unsavedEdits = false;
    Speichern->setEnabled(true);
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
        connect(Seiten, &QTabWidget::currentChanged, m_backupsPage, [this] {
            if (Seiten->currentWidget() == m_backupsPage)
                guarded([this] { m_backupsPage->refresh(); });
        });
    }
    return *m_backupsPage;
}

void TEditor::offerBackupsPage()
{
    if (m_backupsPage == nullptr || Seiten->indexOf(m_backupsPage) >= 0
        || !(m_unsavedEdits || m_backupsPage->hasBackups()))
        return;
    Seiten->addTab(m_backupsPage, QStringLiteral("Backups"));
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
    loadFile(path);
    // "[*]" in a window title marks unsaved changes unless it is doubled.
    const auto nameOf = [](const std::string& file) {
        QString name = QFileInfo(QString::fromStdString(file)).fileName();
        return name.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
    };
    QString caption = m_caption + QStringLiteral(" - restored from ") + nameOf(result.restoredFrom);
    if (!result.keptAs.empty())
        caption += QStringLiteral("; the savegame as it was is kept as ") + nameOf(result.keptAs);
    setWindowTitle(caption);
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
    guarded([&] { loadFile(nativePath(*path)); });
}

void TEditor::throwWithRemedy(const savegame::SaveRefusedError& refusal)
{
    // A Strength above the highest a field takes, brought down by the clamp,
    // can never be typed back: only a new Load restores it.
    for (int slot = 1; slot <= 4; ++slot) {
        const std::int64_t shown = sheet::truncateValue(m_sheet.field(sheet::StatCode::ST, slot).value());
        const std::int32_t held = m_session->strengthBaseline(slot);
        if (shown >= held)
            continue;
        QString message = QString::fromUtf8(refusal.what());
        if (!message.endsWith(QLatin1Char('.')))
            message += QLatin1Char('.');
        message += QStringLiteral(" Load the savegame again to get the %1's Strength of %2 back")
                       .arg(characterName(slot))
                       .arg(held);
        throw savegame::SaveRefusedError(message.toStdString());
    }
    throw refusal;
}

void TEditor::FormCreate()
{
    m_session.emplace(m_sheet, *m_progress);
    Seiten->setCurrentWidget(Hilfe);
}

void TEditor::InvalidEntry(QObject* Sender)
{
    if (auto* field = qobject_cast<NumericEdit*>(Sender))
        sheet::clampToLimits(*field);
}

void TEditor::SpeichernClick()
{
    leaveTypedFields();
    Fortschritt->setValue(Fortschritt->minimum());
    savegame::SaveResult saved;
    try {
        saved = m_session->WriteSavegame();
    } catch (const savegame::SaveRefusedError& e) {
        Speichern->setEnabled(m_session->canSave());
        throwWithRemedy(e);
    } catch (...) {
        // Save stays for a retry unless the file was written to.
        Speichern->setEnabled(m_session->canSave());
        throw;
    }
    finishProgress();
    // The file has grown; what is held in memory no longer describes it.
    Speichern->setEnabled(false);
    m_unsavedEdits = false;
    if (m_backupsPage != nullptr) {
        m_backupsPage->saved();
        offerBackupsPage();
    }
    // Said where the player looks, with where the file as it was went.
    QString backup = QFileInfo(QString::fromStdString(saved.backupPath)).fileName();
    backup.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
    setWindowTitle(m_caption + QStringLiteral(" - saved; the file as it was is kept as ") + backup);
    if (!saved.warning.empty())
        showWarningBox(QString::fromStdString(saved.warning));
}

void TEditor::setCaption(const QString& caption)
{
    m_caption = caption;
    setWindowTitle(caption);
}

void TEditor::edited()
{
    m_unsavedEdits = true;
    offerBackupsPage();
    if (windowTitle() != m_caption)
        setWindowTitle(m_caption);
}

bool TEditor::mayDropEdits()
{
    // Edits that no save can write (no savegame, or one Save refuses until
    // it is loaded again) are not worth a question.
    if (!m_unsavedEdits || !Speichern->isEnabled())
        return true;
    leaveTypedFields();
    // Every edit put back: nothing to lose.
    const int edits = m_backupsPage != nullptr ? m_backupsPage->editCount() : 1;
    if (edits == 0)
        return true;
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kStartCaption),
                    QStringLiteral("Save the changes to '%1' before closing?")
                        .arg(QFileInfo(QString::fromStdString(m_session->globals().SaveFileName)).fileName()),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    // A box is a window of its own: it gets the platform's message font, not
    // the window's, unless it is given it.
    box.setFont(windowFont(kWindowFontPixels));
    box.setInformativeText(
        QStringLiteral("Without saving, the %1 made since the last Load %2 lost.")
            .arg(edits == 1 ? QStringLiteral("edit") : QStringLiteral("%1 edits").arg(edits),
                 edits == 1 ? QStringLiteral("is") : QStringLiteral("are")));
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

void TEditor::closeEvent(QCloseEvent* event)
{
    if (mayDropEdits())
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
    const std::array buttons{Rasten1, Rasten2, Rasten3, Rasten4, Rasten5, Rasten6};
    for (int slot = 1; slot <= 6; ++slot) {
        if (Sender == buttons[static_cast<std::size_t>(slot - 1)]) {
            m_session->Rest(slot);
            if (m_backupsPage != nullptr)
                m_backupsPage->rested(slot);
            edited();
        }
    }
}

} // namespace app
