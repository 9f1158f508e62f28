#include "data/widgets/DBGrid.h"

#include "data/DataSet.h"
#include "data/Field.h"
#include "data/widgets/DBControl.h"
#include "data/widgets/DBGridHeader.h"
#include "data/widgets/DBGridModel.h"
#include "platform/widgets/Application.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScopedValueRollback>

DBGrid::DBGrid(QWidget *parent) : QTableView(parent), Component(this, nullptr)
{
    init();
}

DBGrid::DBGrid(Component *owner, QWidget *parent) : QTableView(parent), Component(this, owner)
{
    init();
}

void DBGrid::init()
{
    // Headers sized by their titles as drawn (DBGridHeader.h).
    setHorizontalHeader(new DBGridHeader(*horizontalHeader(), this));
    setVerticalHeader(new DBGridHeader(*verticalHeader(), this));
    m_model = new DBGridModel(this);
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);  // Tab goes on to the next control of the form
    verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(m_model, &DBGridModel::currentRowChanged, this, &DBGrid::followDataSet);
    connect(m_model, &QAbstractItemModel::modelReset, this, &DBGrid::applyWidths);
}

void DBGrid::setColumnTitle(const QString &fieldName, const QString &title)
{
    m_model->setTitle(fieldName, title);
}

void DBGrid::setColumnVisible(const QString &fieldName, bool visible)
{
    m_model->setColumnVisible(fieldName, visible);
}

bool DBGrid::Editing() const
{
    return m_model->Editing();
}

void DBGrid::setEditing(bool on)
{
    m_model->setEditing(on);
    // No edit on a click of the selected cell: its delayed trigger would
    // swallow the keys typed right after the click.
    setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed
                       : QAbstractItemView::NoEditTriggers);
    // Keyed cell by cell: the current cell shows, Tab goes to the next one.
    setSelectionBehavior(on ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    setTabKeyNavigation(on);
}

void DBGrid::setFieldWidth(const QString &fieldName, int width)
{
    m_widths.insert(fieldName.toLower(), width);
    applyWidths();
}

void DBGrid::applyWidths()
{
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (const Field *f = m_model->field(c); f && m_widths.contains(f->FieldName().toLower()))
            setColumnWidth(c, m_widths.value(f->FieldName().toLower()));
}

int DBGrid::columnOf(const QString &fieldName) const
{
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (const Field *f = m_model->field(c); f && f->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

// A cell's editor that the user changes starts the edit of its record at
// once, as typing into a data-aware edit does.
bool DBGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (!QTableView::edit(index, trigger, event))
        return false;
    if (auto *editor = qobject_cast<QLineEdit *>(indexWidget(index))) {
        // However the cell was opened (a key, a double click, the edit
        // key), the first change starts the record's edit.
        m_editedCell = index;
        connect(editor, &QLineEdit::textEdited, this, &DBGrid::editorEdited, Qt::UniqueConnection);
        // The key that opened it is typed already.
        if (editor->text() != index.data(Qt::EditRole).toString())
            editorEdited();
    }
    return true;
}

void DBGrid::editorEdited()
{
    const DataSet *data = m_model->dataSet();
    if (m_editedCell.isValid() && data && !isEditState(data->State()))
        m_model->beginEdit(m_editedCell.row());
}

// What the record shows changed: an open editor keeps what is typed into it.
void DBGrid::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    if (state() == EditingState) {
        viewport()->update();
        return;
    }
    QTableView::dataChanged(topLeft, bottomRight, roles);
}

// Escape in a cell: an edit that changed nothing in the record ends with it.
void DBGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableView::closeEditor(editor, hint);
    DataSet *data = m_model->dataSet();
    if (hint == QAbstractItemDelegate::RevertModelCache && data && data->State() == dsEdit && !data->Modified())
        data->Cancel();
}

bool DBGrid::commitEdit()
{
    if (state() != EditingState)
        return false;
    QWidget *editor = QApplication::focusWidget();
    if (!editor || !viewport()->isAncestorOf(editor))
        return false;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

DBGrid *DBGrid::editingIn(QWidget *focused)
{
    for (QWidget *w = focused; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (auto *grid = qobject_cast<DBGrid *>(w))
            return grid->state() == EditingState && w != focused ? grid : nullptr;
    return nullptr;
}

::DataSource *DBGrid::dataSource() const
{
    return m_model->dataSource();
}

void DBGrid::setDataSource(::DataSource *source)
{
    m_model->setDataSource(source);
}

void DBGrid::Loaded()
{
    if (!dataSource())
        if (::DataSource *source = DBControl::namedDataSource(this, m_dataSourceName))
            setDataSource(source);
}

void DBGrid::followDataSet(int row)
{
    QScopedValueRollback<bool> following(m_following, true);
    if (row < 0 || row >= m_model->rowCount()) {
        selectionModel()->clear();
        return;
    }
    const int column = std::max(currentIndex().column(), 0);
    const QModelIndex target = m_model->index(row, std::min(column, m_model->columnCount() - 1));
    if (target != currentIndex())
        setCurrentIndex(target);
    scrollTo(target);
}

void DBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (m_following || !current.isValid() || current.row() == m_model->currentRow())
        return;
    // Moving the dataset resets the model when a pending edit is posted;
    // that must not happen inside the view's own change of its current line.
    m_pendingRow = current.row();
    if (!m_movePosted) {
        m_movePosted = true;
        QMetaObject::invokeMethod(this, &DBGrid::moveDataSet, Qt::QueuedConnection);
    }
}

void DBGrid::moveDataSet()
{
    m_movePosted = false;
    const int row = std::exchange(m_pendingRow, -1);
    if (row < 0)
        return;
    try {
        m_model->moveTo(row);
    } catch (const std::exception &e) {
        followDataSet(m_model->currentRow());  // back to where the dataset stayed
        // Reported here: a queued call has nobody above it but Qt's event
        // delivery, which an exception must not climb through.
        Application::handleException(this, e);
        return;
    }
    followDataSet(m_model->currentRow());
}

QModelIndex DBGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    if (action == MoveEnd && (modifiers & Qt::ControlModifier)) {
        m_pendingRow = -1;
        m_model->moveToLast();
        const int row = m_model->currentRow();
        return row >= 0 ? m_model->index(row, std::max(current.column(), 0)) : current;
    }
    if ((action == MoveDown || action == MoveNext) && current.row() == m_model->rowCount() - 1
        && m_model->canFetchMore(QModelIndex()))
        m_model->fetchMore(QModelIndex());
    return QTableView::moveCursor(action, modifiers);
}
