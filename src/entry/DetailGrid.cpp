#include "DetailGrid.h"

#include "platform/Exceptions.h"
#include "resources/Messages.h"

namespace {

QStringList emptyRow()
{
    QStringList row;
    row.reserve(DetailGrid::kColumnCount);
    for (int c = 0; c < DetailGrid::kColumnCount; ++c)
        row.append(QString());
    return row;
}

QStringList paddedRow(const QStringList &cells)
{
    QStringList row = emptyRow();
    for (int c = 1; c < DetailGrid::kColumnCount && c - 1 < cells.size(); ++c)
        row[c] = cells.at(c - 1);
    return row;
}

} // namespace

DetailGrid::DetailGrid(QObject *parent) : QAbstractTableModel(parent)
{
    m_rows.append(designedHeaders());
    m_rows.append(emptyRow());
}

const QStringList &DetailGrid::designedHeaders()
{
    static const QStringList headers = [] {
        QStringList texts{QString()};
        for (const appform::ItemColumn &c : appform::itemColumns())
            texts.append(c.header);
        return texts;
    }();
    return headers;
}

int DetailGrid::columnWidth(int col)
{
    if (col == 0)
        return appform::kFixedColumnWidth;
    return appform::itemColumn(col).width;
}

int DetailGrid::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DetailGrid::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QString DetailGrid::cell(int row, int col) const
{
    if (row < 0 || row >= m_rows.size() || col < 0 || col >= kColumnCount)
        return QString();
    return m_rows.at(row).at(col);
}

void DetailGrid::setCell(int row, int col, const QString &text)
{
    if (row < 0 || row >= m_rows.size() || col < 0 || col >= kColumnCount)
        throw EListError(msg(Msg::CellOutOfRange).arg(QString::number(row), QString::number(col)));
    QString &target = m_rows[row][col];
    if (target == text)
        return;
    target = text;
    const QModelIndex at = index(row, col);
    Q_EMIT dataChanged(at, at, {Qt::DisplayRole, Qt::EditRole});
}

QStringList DetailGrid::itemCells(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return paddedRow({}).mid(1);
    return m_rows.at(row).mid(1);
}

void DetailGrid::setItemCells(int row, const QStringList &cells)
{
    if (row < kFixedRows || row >= m_rows.size())
        throw EListError(msg(Msg::RowOutOfRange).arg(row));
    m_rows[row] = paddedRow(cells);
    Q_EMIT dataChanged(index(row, 0), index(row, kColumnCount - 1), {Qt::DisplayRole, Qt::EditRole});
}

void DetailGrid::setRowCount(int rows)
{
    rows = qMax(rows, kFixedRows + 1);
    const int now = rowCount();
    if (rows > now)
        insertRows(now, rows - now);
    else if (rows < now)
        removeRows(rows, now - rows);
}

void DetailGrid::assignItemRows(const QList<QStringList> &rows)
{
    beginResetModel();
    m_rows.resize(kFixedRows);
    m_rows.reserve(kFixedRows + qMax<qsizetype>(rows.size(), 1));
    for (const QStringList &cells : rows)
        m_rows.append(paddedRow(cells));
    if (rows.isEmpty())
        m_rows.append(emptyRow());
    endResetModel();
    clampCurrent();
}

void DetailGrid::assignRows(QList<QStringList> &&rows)
{
    beginResetModel();
    m_rows.resize(kFixedRows);
    m_rows.reserve(kFixedRows + qMax<qsizetype>(rows.size(), 1));
    for (QStringList &cells : rows) {
        cells.resize(kColumnCount);
        cells[0].clear();
        m_rows.append(std::move(cells));
    }
    if (rows.isEmpty())
        m_rows.append(emptyRow());
    endResetModel();
    clampCurrent();
}

void DetailGrid::clearCells()
{
    bool any = false;
    for (qsizetype r = kFixedRows; r < m_rows.size(); ++r) {
        for (int c = kFixedCols; c < kColumnCount; ++c) {
            if (!m_rows.at(r).at(c).isEmpty()) {
                m_rows[r][c].clear();
                any = true;
            }
        }
    }
    if (any)
        Q_EMIT dataChanged(index(kFixedRows, kFixedCols), index(rowCount() - 1, kColumnCount - 1),
                           {Qt::DisplayRole, Qt::EditRole});
}

bool DetailGrid::insertRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || count <= 0 || row < kFixedRows || row > rowCount())
        return false;
    beginInsertRows(QModelIndex(), row, row + count - 1);
    m_rows.insert(row, count, emptyRow());
    endInsertRows();
    return true;
}

bool DetailGrid::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || count <= 0 || row < kFixedRows || row + count > rowCount()
        || rowCount() - count < kFixedRows + 1)
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    m_rows.remove(row, count);
    endRemoveRows();
    clampCurrent();
    return true;
}

void DetailGrid::setCurrentRow(int row)
{
    setCurrentCell(row, m_col);
}

void DetailGrid::setCurrentCol(int col)
{
    setCurrentCell(m_row, col);
}

void DetailGrid::setCurrentCell(int row, int col)
{
    row = qBound(kFixedRows, row, rowCount() - 1);
    col = qBound(kFixedCols, col, kColumnCount - 1);
    if (row == m_row && col == m_col)
        return;
    m_row = row;
    m_col = col;
    Q_EMIT currentChanged(m_row, m_col);
}

void DetailGrid::clampCurrent()
{
    setCurrentCell(m_row, m_col);
}

QVariant DetailGrid::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return cell(index.row(), index.column());
}

bool DetailGrid::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    setCell(index.row(), index.column(), value.toString());
    return true;
}

Qt::ItemFlags DetailGrid::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.row() < kFixedRows || index.column() < kFixedCols)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}
