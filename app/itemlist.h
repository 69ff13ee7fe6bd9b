#pragma once
// A list of rows with columns, on Qt's item view and a model of its own: the
// Qt built for Windows has no item widgets, so the window's lists are made
// the same way everywhere from the view and a standard model.

#include <QStandardItemModel>
#include <QStringList>
#include <QTreeView>

namespace app {

class ItemList : public QTreeView {
public:
    explicit ItemList(QWidget* parent);

    void setHeaderLabels(const QStringList& labels);
    int columnCount() const { return m_model.columnCount(); }
    int rowCount() const { return m_model.rowCount(); }
    // A new row at the end with one text per column; returns its number.
    int addRow(const QStringList& texts);
    // The cell of a row and column, to read or to give roles.
    QStandardItem* cell(int row, int column) const { return m_model.item(row, column); }
    // Removes every row; the columns stay.
    void clearRows();
    // The current row, or -1.
    int currentRow() const;
    void setCurrentRow(int row);
    // Rows by their first cell, which holds a row's own roles.
    QStandardItem* currentItem() const { return currentRow() < 0 ? nullptr : cell(currentRow(), 0); }
    QStandardItem* topLevelItem(int row) const { return cell(row, 0); }
    int topLevelItemCount() const { return rowCount(); }
    void setCurrentItem(const QStandardItem* item) { setCurrentRow(item != nullptr ? item->row() : -1); }

private:
    QStandardItemModel m_model;
};

} // namespace app
