#include "DetailGrid.h"

#include "platform/Exceptions.h"
#include "resources/Messages.h"

#include <algorithm>

namespace {

// The row of `values` (one for each column), in one text where it fits.
DetailGrid::Row rowOf(const std::array<QStringView, DetailGrid::kColumnCount> &values)
{
    DetailGrid::Row row;
    qsizetype size = 0;
    for (QStringView v : values)
        size += v.size();
    if (size > DetailGrid::Row::kMaxText) {
        for (QStringView v : values)
            row.large.append(v.toString());
        return row;
    }
    row.text.reserve(size);
    for (int c = 0; c < DetailGrid::kColumnCount; ++c) {
        row.cells[c] = {qint32(row.text.size()), qint32(values[c].size())};
        row.text += values[c];
    }
    return row;
}

} // namespace

DetailGrid::Row DetailGrid::Row::of(const QStringList &cells, int firstCol)
{
    std::array<QStringView, kColumnCount> values{};
    for (int c = firstCol; c < kColumnCount && c - firstCol < cells.size(); ++c)
        values[c] = cells.at(c - firstCol);
    return rowOf(values);
}

void DetailGrid::Row::set(int col, QStringView value)
{
    std::array<QStringView, kColumnCount> values{};
    for (int c = 0; c < kColumnCount; ++c)
        values[c] = c == col ? value : cell(c);
    *this = rowOf(values);
}

bool DetailGrid::Row::isEmpty() const
{
    for (int c = 0; c < kColumnCount; ++c)
        if (!cell(c).isEmpty())
            return false;
    return true;
}

DetailGrid::DetailGrid(QObject *parent) : QAbstractTableModel(parent)
{
    m_rows.append(Row::of(designedHeaders(), 0));
    m_rows.append(Row());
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
    // A table's cells have no children; a nonzero count here would make the model look like a
    // tree.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DetailGrid::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QString DetailGrid::cell(int row, int col) const
{
    const QStringView view = cellView(row, col);
    // A cell that is its row's whole text is that text, shared.
    if (view.size() == m_rows.at(row).text.size())
        return view.isEmpty() ? QString() : m_rows.at(row).text;
    return view.toString();
}

QStringView DetailGrid::cellView(int row, int col) const
{
    if (row < 0 || row >= m_rows.size() || col < 0 || col >= kColumnCount)
        return {};
    return m_rows.at(row).cell(col);
}

void DetailGrid::setCell(int row, int col, const QString &text)
{
    if (row < 0 || row >= m_rows.size() || col < 0 || col >= kColumnCount)
        throw EListError(msg(Msg::CellOutOfRange).arg(QString::number(row), QString::number(col)));
    if (m_rows.at(row).cell(col) == text)
        return;
    m_rows[row].set(col, text);
    const QModelIndex at = index(row, col);
    Q_EMIT dataChanged(at, at, {Qt::DisplayRole, Qt::EditRole});
}

QStringList DetailGrid::itemCells(int row) const
{
    QStringList cells;
    cells.reserve(kColumnCount - kFixedCols);
    for (int c = kFixedCols; c < kColumnCount; ++c)
        cells.append(cell(row, c));
    return cells;
}

void DetailGrid::setItemCells(int row, const QStringList &cells)
{
    if (row < kFixedRows || row >= m_rows.size())
        throw EListError(msg(Msg::RowOutOfRange).arg(row));
    m_rows[row] = Row::of(cells, kFixedCols);
    Q_EMIT dataChanged(index(row, 0), index(row, kColumnCount - 1), {Qt::DisplayRole, Qt::EditRole});
}

void DetailGrid::setRowCount(int rows)
{
    // With five rows, a request for 0 becomes 2, and removeRows(2, 3) then keeps the header and
    // the first item row.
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
        m_rows.append(Row::of(cells, kFixedCols));
    if (rows.isEmpty())
        m_rows.append(Row());
    endResetModel();
    clampCurrent();
}

void DetailGrid::assignRows(QList<Row> &&rows)
{
    beginResetModel();
    if (rows.isEmpty())
        rows.append(Row());
    if (rows.size() == kFixedRows)
        rows.append(Row());
    rows.first() = std::move(m_rows.first());
    m_rows = std::move(rows);
    endResetModel();
    clampCurrent();
}

void DetailGrid::clearCells()
{
    bool any = false;
    for (qsizetype r = kFixedRows; r < m_rows.size(); ++r) {
        if (!m_rows.at(r).isEmpty()) {
            m_rows[r] = Row();
            any = true;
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
    m_rows.insert(row, count, Row());
    endInsertRows();
    return true;
}

bool DetailGrid::removeRows(int row, int count, const QModelIndex &parent)
{
    // Too large a removal is refused whole, not trimmed: with four rows, removing three would
    // leave only the header.
    if (parent.isValid() || count <= 0 || row < kFixedRows || row + count > rowCount()
        || rowCount() - count < kFixedRows + 1)
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    m_rows.remove(row, count);
    endRemoveRows();
    // If row 4 of five was current and rows 3 and 4 went, the current row becomes 2.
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
    // The upper bound is never below the lower one because an item row always remains.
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
    // Enabled alone shows the fixed cells normally but keeps them from being selected, and makes
    // setData refuse them; setCell can still write them.
    if (index.row() < kFixedRows || index.column() < kFixedCols)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}
