#include "app/savefolders.h"

#include "app/filedialogspeech.h"
#include "app/settings.h"

#include "discovery/name.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QItemSelectionModel>
#include <QListView>
#include <QScrollBar>
#include <QSettings>
#include <QUrl>

#include <algorithm>

namespace app {
namespace {

constexpr const char* kLastFolderKey = "load/lastFolder";

constexpr const char* kDialogStateGroup = "loadDialog";
constexpr const char* kQtDialogGroup = "FileDialog";

// Where Qt's file dialog keeps its state.
QSettings qtSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QtProject"));
}

bool qtSettingsExist()
{
#ifdef Q_OS_WIN
    return QSettings(QStringLiteral("HKEY_CURRENT_USER\\Software"), QSettings::NativeFormat)
        .childGroups()
        .contains(QStringLiteral("QtProject"), Qt::CaseInsensitive);
#else
    return QFileInfo::exists(qtSettings().fileName());
#endif
}

// Qt's sidebar model keeps each place's URL in this role.
constexpr int kSidebarUrlRole = Qt::UserRole + 1;

// The widest a sidebar is made for its names: a name longer than this many
// characters ends in "…" (its tooltip has it whole) rather than squeeze the
// dialog's file list.
constexpr int kWidestSidebarChars = 48;

// Makes the sidebar wide enough for every name in it, where the dialog would
// otherwise cut them until the divider is dragged.
void fitSidebar(QListView& sidebar)
{
    const QAbstractItemModel* model = sidebar.model();
    int widest = 0;
    for (int row = 0; row < model->rowCount(); ++row)
        widest = std::max(widest, sidebar.sizeHintForIndex(model->index(row, 0)).width());
    const int most = sidebar.fontMetrics().averageCharWidth() * kWidestSidebarChars;
    const int needed = std::min(widest, most) + 2 * sidebar.frameWidth() + sidebar.verticalScrollBar()->sizeHint().width();
    if (sidebar.minimumWidth() < needed)
        sidebar.setMinimumWidth(needed);
}

// The sidebar's places of ours, by their folders, and the labels it shows
// for them. The sidebar names a place after its folder, and does so again
// whenever the file system model reports a change under it (on each letter
// typed, for every place), so each row is relabelled as it changes: one look
// up per row changed, and one fit of the sidebar's width per round of
// changes, however many rows the round changed.
class SidebarLabels final : public QObject {
public:
    SidebarLabels(QListView& sidebar, const QList<SavePlace>& places, QObject* parent)
        : QObject(parent), m_sidebar(sidebar), m_model(*sidebar.model())
    {
        for (const SavePlace& place : places) {
            const QString label = QString::fromStdString(
                discovery::cleanName(place.label.toStdString(), discovery::kMaxLabelBytes));
            m_labels.insert(QDir::cleanPath(place.folder),
                            {label, label + QStringLiteral(": ") + QDir::toNativeSeparators(place.folder)});
        }
        relabel(0, m_model.rowCount() - 1);
        connect(&m_model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                    relabel(topLeft.row(), bottomRight.row());
                    fitSoon();
                });
        connect(&m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
            relabel(first, last);
            fitSoon();
        });
        connect(&m_model, &QAbstractItemModel::modelReset, this, [this] {
            relabel(0, m_model.rowCount() - 1);
            fitSoon();
        });
    }

private:
    struct Label {
        QString text;
        QString tip;
    };

    // Sets only what differs, which ends the round its own change starts.
    void relabel(int first, int last)
    {
        for (int row = std::max(first, 0); row <= last && row < m_model.rowCount(); ++row) {
            const QModelIndex index = m_model.index(row, 0);
            const auto it = m_labels.constFind(QDir::cleanPath(index.data(kSidebarUrlRole).toUrl().toLocalFile()));
            if (it == m_labels.cend())
                continue;
            if (index.data(Qt::DisplayRole).toString() != it->text)
                m_model.setData(index, it->text, Qt::DisplayRole);
            if (index.data(Qt::ToolTipRole).toString() != it->tip)
                m_model.setData(index, it->tip, Qt::ToolTipRole);
        }
    }

    void fitSoon()
    {
        if (m_fitPending)
            return;
        m_fitPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_fitPending = false;
                fitSidebar(m_sidebar);
            },
            Qt::QueuedConnection);
    }

    QListView& m_sidebar;
    QAbstractItemModel& m_model;
    QHash<QString, Label> m_labels;
    bool m_fitPending = false;
};

// Selects the place whose folder the dialog shows, as the sidebar does when
// the player goes there; setting the sidebar's places loses it.
void markShownFolder(const QFileDialog& dialog, QListView& sidebar)
{
    const QString shown = QDir::cleanPath(dialog.directory().absolutePath());
    QItemSelectionModel* selection = sidebar.selectionModel();
    const QAbstractItemModel* model = sidebar.model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (QDir::cleanPath(index.data(kSidebarUrlRole).toUrl().toLocalFile()) == shown) {
            selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
            return;
        }
    }
    selection->clearSelection();
}

} // namespace

namespace {

SaveFolderSearch::Discover& discoverForTests()
{
    static SaveFolderSearch::Discover discover;
    return discover;
}

} // namespace

SaveFolderSearch::SaveFolderSearch(QObject* parent) : QObject(parent) {}

SaveFolderSearch::~SaveFolderSearch()
{
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
}

void SaveFolderSearch::setDiscoverForTests(Discover discover)
{
    discoverForTests() = std::move(discover);
}

void SaveFolderSearch::start()
{
    if (m_running)
        return;
    // The last search's thread has handed its result over and ended.
    if (m_thread.joinable())
        m_thread.join();
    m_running = true;
    m_cancel = false;
    Discover discover = discoverForTests() ? discoverForTests() : Discover(&discovery::discoverInstallations);
    m_thread = std::thread([this, discover = std::move(discover)] {
        discovery::Discovery found;
        try {
            discovery::DiscoveryOptions options;
            options.cancel = &m_cancel;
            found = discover(options);
        } catch (const std::exception&) {
            // Places that cannot be read are noted, not thrown; what is
            // left (no memory) leaves the dialog in its own folder.
        }
        QMetaObject::invokeMethod(
            this, [this, found = std::move(found)]() mutable { finish(std::move(found)); }, Qt::QueuedConnection);
    });
}

void SaveFolderSearch::finish(discovery::Discovery result)
{
    m_running = false;
    m_done = true;
    SaveFolders folders;
    for (const discovery::Installation& inst : result.installations)
        folders.places.push_back({QString::fromStdString(inst.saveFolder), QString::fromStdString(inst.label)});
    const QString last = setting(QLatin1String(kLastFolderKey)).toString();
    if (const std::optional<std::string> start = discovery::startFolder(result.installations, last.toStdString()))
        folders.start = QString::fromStdString(*start);
    folders.registryError = QString::fromStdString(result.registryError);
    m_folders = std::move(folders);
    emit found();
}

QString lastLoadedFolder()
{
    const QString last = setting(QLatin1String(kLastFolderKey)).toString();
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : QString();
}

void rememberLoadedSavegame(const QString& path)
{
    setSetting(QLatin1String(kLastFolderKey), QFileInfo(path).absolutePath());
}

FileDialogState::FileDialogState() : m_qtSettingsExisted(qtSettingsExist())
{
    QSettings qt = qtSettings();
    // The user's own only: the system-wide ones are not written.
    qt.setFallbacksEnabled(false);
    qt.beginGroup(QLatin1String(kQtDialogGroup));
    for (const QString& key : qt.allKeys())
        m_before.insert(key, qt.value(key));
}

FileDialogState::~FileDialogState()
{
    bool leftEmpty = false;
    {
        QSettings qt = qtSettings();
        qt.setFallbacksEnabled(false);
        // What the dialog wrote, into the editor's own file.
        qt.beginGroup(QLatin1String(kQtDialogGroup));
        for (const QString& key : qt.allKeys()) {
            const QString ownKey = QLatin1String(kDialogStateGroup) + QLatin1Char('/') + key;
            if (setting(ownKey) != qt.value(key))
                setSetting(ownKey, qt.value(key));
        }
        qt.remove(QString());
        for (auto it = m_before.cbegin(); it != m_before.cend(); ++it)
            qt.setValue(it.key(), it.value());
        qt.endGroup();
        leftEmpty = qt.allKeys().isEmpty();
        qt.sync();
    }
    if (m_qtSettingsExisted || !leftEmpty)
        return;
#ifdef Q_OS_WIN
    QSettings(QStringLiteral("HKEY_CURRENT_USER\\Software"), QSettings::NativeFormat).remove(QStringLiteral("QtProject"));
#else
    QFile::remove(qtSettings().fileName());
#endif
}

void FileDialogState::restore(QFileDialog& dialog) const
{
    const QString group = QLatin1String(kDialogStateGroup) + QLatin1Char('/');
    QStringList history;
    for (const QString& url : setting(group + QStringLiteral("history")).toStringList()) {
        const QString folder = QUrl(url).toLocalFile();
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            history << folder;
    }
    if (!history.isEmpty())
        dialog.setHistory(history);
    const QString view = setting(group + QStringLiteral("viewMode")).toString();
    if (view == QLatin1String("Detail"))
        dialog.setViewMode(QFileDialog::Detail);
    else if (view == QLatin1String("List"))
        dialog.setViewMode(QFileDialog::List);
}

void addSidebarPlaces(QFileDialog& dialog, const QList<SavePlace>& places)
{
    makeFileDialogSpeak(dialog);
    if (places.isEmpty())
        return;
    QList<QUrl> urls = dialog.sidebarUrls();
    for (const SavePlace& place : places)
        urls.push_back(QUrl::fromLocalFile(place.folder));
    dialog.setSidebarUrls(urls);
    auto* sidebar = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    if (sidebar == nullptr || sidebar->model() == nullptr)
        return; // the system's own dialog, which has no such list
    new SidebarLabels(*sidebar, places, &dialog);
    fitSidebar(*sidebar);
    markShownFolder(dialog, *sidebar);
}

} // namespace app
