#include "entry/widgets/DetailGridWidget.h"

#include "entry/DetailGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>

namespace {

// The item cells of the grid: row 0 and column 0 become the view's headers.
class GridItemsProxy : public QSortFilterProxyModel {
public:
    explicit GridItemsProxy(QObject *parent) : QSortFilterProxyModel(parent) { setDynamicSortFilter(false); }

    void setGrid(DetailGrid *grid)
    {
        if (sourceModel())
            disconnect(sourceModel(), nullptr, this, nullptr);
        setSourceModel(grid);
        m_grid = grid;
        if (grid)
            connect(grid, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &topLeft) {
                if (topLeft.row() == 0)
                    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
            });
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || !m_grid)
            return QSortFilterProxyModel::headerData(section, orientation, role);
        if (orientation == Qt::Horizontal)
            return m_grid->headerText(section + DetailGrid::kFixedCols);
        return QString();  // the fixed column stays empty
    }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &) const override
    {
        return sourceRow >= DetailGrid::kFixedRows;
    }
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex &) const override
    {
        return sourceColumn >= DetailGrid::kFixedCols;
    }

private:
    QPointer<DetailGrid> m_grid;
};

// The grid's headers keep the sizes the grid gives them and measure no
// section text: a plain header measures every section's text in a bold
// font, which costs the start-up a bold Ming font the grid never draws in,
// for a size hint the fixed header size overrides.
class GridHeader : public QHeaderView {
public:
    using QHeaderView::QHeaderView;

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        return orientation() == Qt::Horizontal ? QSize(sectionSize(logicalIndex), height())
                                               : QSize(width(), sectionSize(logicalIndex));
    }
};

} // namespace

// Cell editor: a frameless line edit whose every change goes into the grid
// at once, so commands always see what is typed; navigation keys go to
// the view first.
class GridCellDelegate : public QStyledItemDelegate {
public:
    explicit GridCellDelegate(DetailGridView *view) : QStyledItemDelegate(view), m_view(view) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            line->setFrame(false);
            auto *self = const_cast<GridCellDelegate *>(this);
            connect(line, &QLineEdit::textEdited, self, [self, line] { Q_EMIT self->commitData(line); });
        }
        return editor;
    }

    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->displayAlignment = Qt::AlignLeft | Qt::AlignTop;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *editor = qobject_cast<QWidget *>(watched);
            auto *key = static_cast<QKeyEvent *>(event);
            if (editor && m_view->editorKey(key))
                return true;
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }

private:
    DetailGridView *m_view;
};

DetailGridView::DetailGridView(QWidget *parent) : QTableView(parent), m_proxy(new GridItemsProxy(this))
{
    // The view's own headers replaced before anything is set on them; the
    // row header clicks and highlights as the view's own does.
    setHorizontalHeader(new GridHeader(Qt::Horizontal, this));
    auto *rowHeader = new GridHeader(Qt::Vertical, this);
    rowHeader->setSectionsClickable(true);
    rowHeader->setHighlightSections(true);
    setVerticalHeader(rowHeader);
    setItemDelegate(new GridCellDelegate(this));
    // Not on a change of the current cell: the editor opens on the current
    // cell only while the grid has the focus (see openEditorIfFocused), so a
    // command moving the cursor takes no focus. Not on a click on the
    // selected cell either: the view would wait a double-click interval
    // before opening the editor, and refuse the keys typed meanwhile; a
    // click opens the editor at once instead (mousePressEvent).
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setWordWrap(false);
    setSortingEnabled(false);

    QHeaderView *top = horizontalHeader();
    top->setSectionsClickable(false);
    top->setSectionsMovable(false);
    top->setHighlightSections(false);
    top->setDefaultAlignment(Qt::AlignLeft | Qt::AlignTop);
    top->setFixedHeight(24);
    top->setMinimumSectionSize(1);

    QHeaderView *left = verticalHeader();
    left->setSectionResizeMode(QHeaderView::Fixed);
    left->setDefaultSectionSize(24);
    left->setMinimumSectionSize(1);
    left->setSectionsMovable(true);  // rows are reordered by dragging their header
    left->setFixedWidth(DetailGrid::columnWidth(0));
    connect(left, &QHeaderView::sectionMoved, this, &DetailGridView::rowDragged);
    // A row picked by its header is worked on as a row (Delete, Insert).
    connect(left, &QHeaderView::sectionPressed, this, [this] { m_rowMode = true; });
}

void DetailGridView::setGrid(DetailGrid *grid)
{
    if (m_grid)
        disconnect(m_grid, nullptr, this, nullptr);
    m_grid = grid;
    // While rows come and go the view's cursor moves on its own; the grid's
    // current cell is what counts. These connections come before the
    // proxy's, so the guard is up before the view hears of the change.
    if (grid) {
        for (auto signal : {&QAbstractItemModel::rowsAboutToBeInserted, &QAbstractItemModel::rowsAboutToBeRemoved})
            connect(grid, signal, this, [this] { ++m_structural; });
        connect(grid, &QAbstractItemModel::modelAboutToBeReset, this, [this] { ++m_structural; });
    }
    static_cast<GridItemsProxy *>(m_proxy)->setGrid(grid);
    if (!model())
        setModel(m_proxy);
    if (!grid)
        return;
    auto structureDone = [this] {
        m_structural = qMax(0, m_structural - 1);
        followModel(m_grid->currentRow(), m_grid->currentCol());
    };
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(grid, signal, this, structureDone);
    connect(grid, &QAbstractItemModel::modelReset, this, structureDone);
    connect(grid, &DetailGrid::currentChanged, this, &DetailGridView::followModel);
    for (int c = DetailGrid::kFixedCols; c < DetailGrid::kColumnCount; ++c)
        horizontalHeader()->resizeSection(c - DetailGrid::kFixedCols, DetailGrid::columnWidth(c));
    followModel(grid->currentRow(), grid->currentCol());
}

QModelIndex DetailGridView::viewIndex(int row, int col) const
{
    if (!m_grid || row < DetailGrid::kFixedRows || col < DetailGrid::kFixedCols)
        return {};
    return m_proxy->mapFromSource(m_grid->index(row, col));
}

QWidget *DetailGridView::cellEditor() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? indexWidget(current) : nullptr;
}

void DetailGridView::followModel(int row, int col)
{
    if (m_structural)
        return;
    const QModelIndex target = viewIndex(row, col);
    if (target.isValid() && target != currentIndex()) {
        m_syncing = true;
        setCurrentIndex(target);
        m_syncing = false;
    }
    openEditorIfFocused();
}

void DetailGridView::moveTo(int row, int col)
{
    if (m_grid)
        m_grid->setCurrentCell(row, col);  // the view follows through currentChanged
}

void DetailGridView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (!m_syncing && !m_structural && m_grid && current.isValid()) {
        const QModelIndex source = m_proxy->mapToSource(current);
        m_syncing = true;
        m_grid->setCurrentCell(source.row(), source.column());
        m_syncing = false;
    }
    openEditorIfFocused();
}

void DetailGridView::openEditorIfFocused()
{
    const QModelIndex current = currentIndex();
    // While rows come and go the editor waits for the grid's new cursor.
    if (m_structural || !current.isValid() || state() == QAbstractItemView::EditingState)
        return;
    QWidget *focus = QApplication::focusWidget();
    if (!m_rowMode && focus && (focus == this || isAncestorOf(focus)))
        edit(current);
}

void DetailGridView::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    // Entering the grid by the keyboard opens the editor; focus that comes
    // back from a closed editor (Escape) leaves the grid in row mode.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
        || event->reason() == Qt::ShortcutFocusReason) {
        m_rowMode = false;
        openEditorIfFocused();
    }
}

void DetailGridView::mousePressEvent(QMouseEvent *event)
{
    QTableView::mousePressEvent(event);
    // A click on a cell puts the user into it, also on the current cell,
    // which no change of the current cell announces: every key typed
    // after the click goes into the cell.
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid()) {
        m_rowMode = false;
        openEditorIfFocused();
    }
}

void DetailGridView::advanceByEnter()
{
    if (!m_grid)
        return;
    const int row = m_grid->currentRow();
    const int col = m_grid->currentCol();
    const int lastCol = DetailGrid::kColumnCount - 1;
    const int lastRow = m_grid->rowCount() - 1;
    if (col < lastCol) {
        moveTo(row, col + 1);
    } else if (row < lastRow) {
        moveTo(row + 1, DetailGrid::kFixedCols);
    } else {
        m_grid->insertRows(m_grid->rowCount(), 1);
        moveTo(m_grid->rowCount() - 1, DetailGrid::kFixedCols);
    }
}

void DetailGridView::leaveGrid(bool next)
{
    setFocus(Qt::OtherFocusReason);  // commits and closes the cell editor
    QWidget::focusNextPrevChild(next);  // the widget chain, not the view's cells
}

void DetailGridView::insertRowBeforeCurrent()
{
    if (!m_grid)
        return;
    const int row = qMax(m_grid->currentRow(), int(DetailGrid::kFixedRows));
    const int col = m_grid->currentCol();
    m_grid->insertRows(row, 1);
    m_grid->setCurrentCell(row, col);
    followModel(row, col);
}

bool DetailGridView::deleteCurrentRow()
{
    if (!m_grid || m_grid->itemRowCount() <= 1) {
        QApplication::beep();
        return false;
    }
    m_grid->removeRows(m_grid->currentRow(), 1);
    return true;
}

bool DetailGridView::editorKey(QKeyEvent *event)
{
    if (!m_grid)
        return false;
    const int row = m_grid->currentRow();
    const int col = m_grid->currentCol();
    const int firstCol = DetailGrid::kFixedCols;
    const int lastCol = DetailGrid::kColumnCount - 1;
    const int lastRow = m_grid->rowCount() - 1;
    const bool backward = event->key() == Qt::Key_Backtab
        || (event->key() == Qt::Key_Tab && (event->modifiers() & Qt::ShiftModifier));
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        advanceByEnter();
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (!backward) {
            if (col < lastCol)
                moveTo(row, col + 1);
            else if (row < lastRow)
                moveTo(row + 1, firstCol);
            else
                leaveGrid(true);  // after the last cell the focus leaves the grid
        } else {
            if (col > firstCol)
                moveTo(row, col - 1);
            else if (row > DetailGrid::kFixedRows)
                moveTo(row - 1, lastCol);
            else
                leaveGrid(false);
        }
        return true;
    case Qt::Key_Insert:
        insertRowBeforeCurrent();
        return true;
    case Qt::Key_Escape:
        m_rowMode = true;  // the delegate closes the editor; the grid takes row keys
        return false;
    default:
        return false;
    }
}

bool DetailGridView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    const bool opened = QTableView::edit(index, trigger, event);
    if (opened && trigger != QAbstractItemView::NoEditTriggers)
        m_rowMode = false;  // the user opened the editor
    return opened;
}

void DetailGridView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut)
        || event->matches(QKeySequence::Paste)) {
        event->accept();  // the grid's clipboard short-cuts are off
        return;
    }
    switch (event->key()) {
    case Qt::Key_Insert:
        insertRowBeforeCurrent();
        event->accept();
        return;
    case Qt::Key_Delete:
        deleteCurrentRow();
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_rowMode = false;
        advanceByEnter();
        event->accept();
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (editorKey(event)) {
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

bool DetailGridView::focusNextPrevChild(bool next)
{
    // Removing the row that holds the open cell editor hides the editor,
    // and Qt then passes the focus on as if Tab had been pressed; that
    // would move the grid's current cell. The focus stays in the grid and
    // the cursor where the grid puts it.
    if (m_structural) {
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    return QTableView::focusNextPrevChild(next);
}

void DetailGridView::rowDragged(int logical, int oldVisual, int newVisual)
{
    Q_UNUSED(logical);
    if (!m_grid || oldVisual == newVisual)
        return;
    // The header only moves sections on screen: put them back and move the
    // rows' cells in the grid instead.
    QHeaderView *left = verticalHeader();
    const QSignalBlocker block(left);
    left->moveSection(newVisual, oldVisual);

    const int from = oldVisual + DetailGrid::kFixedRows;
    const int to = newVisual + DetailGrid::kFixedRows;
    QList<QStringList> rows;
    for (int r = DetailGrid::kFixedRows; r < m_grid->rowCount(); ++r)
        rows.append(m_grid->itemCells(r));
    rows.move(from - DetailGrid::kFixedRows, to - DetailGrid::kFixedRows);
    const int col = m_grid->currentCol();
    m_grid->assignItemRows(rows);
    m_grid->setCurrentCell(to, col);
}
