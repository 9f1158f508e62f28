// The detail grid's view (AdvStringGrid_Detail): a QTableView on the
// entry model's DetailGrid. The grid's fixed header row 0 is shown as the
// view's horizontal header and its empty fixed column 0 as the vertical
// header (38 pixels), so both stay in place while the items scroll.
// Behaviour: the cell editor is always open on the current cell and every
// keystroke goes into the grid at once, also right after a click; Tab /
// Shift+Tab move from cell to cell (and leave the grid after its last /
// before its first cell); Enter moves left to right, from the last column
// to column 1 of the next row, and from the last cell of the last row
// appends an empty row; Insert adds an empty row before the current one;
// Delete removes the current row when the grid itself has the focus (the
// editor closed by Escape or a row picked by its header) and is refused
// while only one item row exists; rows are reordered by dragging their
// header; the grid's clipboard short-cuts are off. The current cell is the
// model's current cell both ways. GUI thread only.
#pragma once

#include <QPointer>
#include <QTableView>

#include "entry/DetailGrid.h"
class QSortFilterProxyModel;

class DetailGridView : public QTableView {
    Q_OBJECT
public:
    explicit DetailGridView(QWidget *parent = nullptr);
    using QTableView::edit;

    // Shows `grid` (not owned; it must outlive the view's use of it).
    void setGrid(DetailGrid *grid);
    DetailGrid *grid() const { return m_grid; }

    // The view index of grid cell (row, col); invalid for the fixed row/column.
    QModelIndex viewIndex(int row, int col) const;
    // The open cell editor, or nullptr.
    QWidget *cellEditor() const;

    // Enter: the next cell left to right; after the last cell a new row.
    void advanceByEnter();
    // Insert: an empty row before the current one, which becomes current.
    void insertRowBeforeCurrent();
    // Delete: removes the current row; false (refused) with one item row.
    bool deleteCurrentRow();

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;

private:
    friend class GridCellDelegate;
    // Handles a key for the open editor; true when it was taken.
    bool editorKey(QKeyEvent *event);
    void moveTo(int row, int col);
    void leaveGrid(bool next);
    void openEditorIfFocused();
    void rowDragged(int logical, int oldVisual, int newVisual);
    void followModel(int row, int col);

    QPointer<DetailGrid> m_grid;
    QSortFilterProxyModel *m_proxy = nullptr;
    bool m_syncing = false;
    int m_structural = 0;    // inside a row insertion, removal or reset
    bool m_rowMode = false;  // the grid has the focus with its editor closed
};
