#include "platform/data/widgets/DBGrid.h"

#include "platform/data/widgets/DBGridModel.h"

#include <QHeaderView>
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
    m_model = new DBGridModel(this);
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);  // Tab goes on to the next control of the form
    verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(m_model, &DBGridModel::currentRowChanged, this, &DBGrid::followDataSet);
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
}

::DataSource *DBGrid::dataSource() const
{
    return m_model->dataSource();
}

void DBGrid::setDataSource(::DataSource *source)
{
    m_model->setDataSource(source);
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
    } catch (...) {
        followDataSet(m_model->currentRow());  // back to where the dataset stayed
        throw;                                 // to the application's exception handling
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
