/*
 * Ties the view to a model it owns: rows and columns are changed in the model, and the view
 * follows. The header labels come before the rows, because they set the column count to which a
 * row is filled up.
 */
#include "app/itemlist.h"

namespace app {

ItemList::ItemList(QWidget* parent) : QTreeView(parent), m_model(this)
{
    setModel(&m_model);
}

void ItemList::setHeaderLabels(const QStringList& labels)
{
    m_model.setColumnCount(static_cast<int>(labels.size()));
    m_model.setHorizontalHeaderLabels(labels);
}

int ItemList::addRow(const QStringList& texts)
{
    QList<QStandardItem*> row;
    for (const QString& text : texts) {
        auto* item = new QStandardItem(text);
        item->setEditable(false);
        row << item;
    }
    // With three columns and one text, two blank read-only cells are added, so cell() finds an
    // item in each column.
    while (row.size() < m_model.columnCount()) {
        auto* item = new QStandardItem();
        item->setEditable(false);
        row << item;
    }
    m_model.appendRow(row);
    return m_model.rowCount() - 1;
}

void ItemList::clearRows()
{
    m_model.removeRows(0, m_model.rowCount());
}

int ItemList::currentRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void ItemList::setCurrentRow(int row)
{
    // The -1 that setCurrentItem passes for null ends here and leaves the current row unchanged.
    if (row >= 0 && row < m_model.rowCount())
        setCurrentIndex(m_model.index(row, 0));
}

} // namespace app
