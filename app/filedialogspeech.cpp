#include "app/filedialogspeech.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QEvent>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTimer>

namespace app {
namespace {

constexpr const char* kSpeaksProperty = "duskmoorSpeaks";

// Tells a screen reader that the focus is on the view's current item.
void announceCurrent(QAbstractItemView& view)
{
    if (!QAccessible::isActive() || !view.hasFocus())
        return;
    const QModelIndex current = view.currentIndex();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
    if (!current.isValid() || list == nullptr || list->tableInterface() == nullptr)
        return;
    QAccessibleInterface* item = list->tableInterface()->cellAt(current.row(), current.column());
    if (item == nullptr)
        return;
    QAccessibleEvent event(&view, QAccessible::Focus);
    event.setChild(list->indexOfChild(item));
    QAccessible::updateAccessibility(&event);
}

// A list gets the focus: the item the keys start from is named after the
// list. Qt's item views make their first item current on the focus without
// a word of it (the sidebar makes none), so a folder with one file
// had no key that would name it.
class FocusedItemAnnouncer final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn) {
            QPointer<QAbstractItemView> view = static_cast<QAbstractItemView*>(watched);
            // After the view's own focus event, which names only the list.
            QTimer::singleShot(0, view, [view] {
                if (view == nullptr || !view->hasFocus())
                    return;
                // (In the sidebar the current place is where the dialog
                // goes: none is made there.)
                if (!view->currentIndex().isValid() && view->objectName() != QLatin1String("sidebar")
                    && view->model() != nullptr && view->selectionModel() != nullptr
                    && view->model()->rowCount(view->rootIndex()) > 0)
                    view->selectionModel()->setCurrentIndex(view->model()->index(0, 0, view->rootIndex()),
                                                            QItemSelectionModel::NoUpdate);
                announceCurrent(*view);
            });
        }
        return false;
    }
};

} // namespace

void makeFileDialogSpeak(QFileDialog& dialog)
{
    if (dialog.property(kSpeaksProperty).toBool())
        return;
    dialog.setProperty(kSpeaksProperty, true);
    auto* announcer = new FocusedItemAnnouncer(&dialog);
    for (const char* name : {"sidebar", "listView", "treeView"}) {
        if (auto* view = dialog.findChild<QAbstractItemView*>(QLatin1String(name)))
            view->installEventFilter(announcer);
    }
    auto* sidebar = dialog.findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
    if (sidebar == nullptr || sidebar->selectionModel() == nullptr)
        return;
    // Going to a folder, the dialog selects its place in the sidebar and
    // clears the sidebar's current item on the way: Down then starts from
    // the top again and never gets past the first place, and a screen
    // reader is told of none. The current item follows the selection.
    QItemSelectionModel* selection = sidebar->selectionModel();
    const auto followSelection = [selection] {
        const QModelIndexList selected = selection->selectedIndexes();
        if (selected.size() == 1 && selection->currentIndex() != selected.front())
            selection->setCurrentIndex(selected.front(), QItemSelectionModel::NoUpdate);
    };
    QObject::connect(selection, &QItemSelectionModel::selectionChanged, sidebar, followSelection);
    followSelection();
}

} // namespace app
