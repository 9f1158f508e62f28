#include "data/widgets/DBGridModel.h"

#include "data/ClientDataSet.h"
#include "data/DataSet.h"
#include "data/Field.h"
#include "platform/widgets/Application.h"

#include <QScopedValueRollback>

namespace {

bool isNumeric(FieldType type)
{
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return true;
    default:
        return false;
    }
}

// A stored value as Field::text() shows it.
QString cellText(const Field *field, const QVariant &value)
{
    const FieldType type = field->DataType();
    if (type == ftBlob || type == ftMemo) {
        const bool empty = value.isNull() || value.toByteArray().isEmpty();
        const QString name = type == ftBlob ? QStringLiteral("BLOB") : QStringLiteral("MEMO");
        return QLatin1Char('(') + (empty ? name.toLower() : name) + QLatin1Char(')');
    }
    return Field::valueText(type, value);
}

} // namespace

DBGridModel::DBGridModel(QObject *parent) : QAbstractTableModel(parent) {}

DBGridModel::~DBGridModel() = default;

void DBGridModel::setDataSource(::DataSource *source)
{
    if (source == m_link.dataSource())
        return;
    m_link.setDataSource(source);
    reset();  // also when both datasets were open
}

DataSet *DBGridModel::dataSet() const
{
    return m_link.dataSet();
}

Field *DBGridModel::field(int column) const
{
    const DataSet *data = dataSet();
    if (!data || !m_link.Active() || column < 0 || column >= m_columns || column >= m_fieldOf.size())
        return nullptr;
    return data->Fields().value(m_fieldOf.at(column));
}

QList<int> DBGridModel::visibleFields() const
{
    QList<int> shown;
    const DataSet *data = dataSet();
    if (!data || !m_link.Active())
        return shown;
    for (int i = 0; i < data->fieldCount(); ++i)
        if (!m_hidden.contains(data->Fields().at(i)->FieldName().toLower()))
            shown.append(i);
    return shown;
}

void DBGridModel::setTitle(const QString &fieldName, const QString &title)
{
    if (title.isEmpty())
        m_titles.remove(fieldName.toLower());
    else
        m_titles.insert(fieldName.toLower(), title);
    if (m_columns > 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
}

QString DBGridModel::title(const QString &fieldName) const
{
    return m_titles.value(fieldName.toLower(), fieldName);
}

void DBGridModel::setColumnVisible(const QString &fieldName, bool visible)
{
    if (visible == isColumnVisible(fieldName))
        return;
    if (visible)
        m_hidden.remove(fieldName.toLower());
    else
        m_hidden.insert(fieldName.toLower());
    reset();
}

bool DBGridModel::isColumnVisible(const QString &fieldName) const
{
    return !m_hidden.contains(fieldName.toLower());
}

void DBGridModel::setEditing(bool on)
{
    if (on == m_editing)
        return;
    m_editing = on;
    if (m_rows > 0 && m_columns > 0)
        Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, m_columns - 1));
}

DBGridModel::Shape DBGridModel::shapeNow() const
{
    Shape s;
    const DataSet *data = dataSet();
    if (!data || !m_link.Active())
        return s;
    s.columns = int(visibleFields().size());
    s.rows = data->RecordCount();
    s.currentRow = data->RecNo() - 1;
    if (data->State() == dsInsert) {
        s.insertRow = s.currentRow;
        ++s.rows;
    }
    return s;
}

int DBGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DBGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

int DBGridModel::recordIndex(int row) const
{
    return m_insertRow >= 0 && row > m_insertRow ? row - 1 : row;
}

QVariant DBGridModel::data(const QModelIndex &index, int role) const
{
    const Field *f = field(index.column());
    if (!f || index.row() < 0 || index.row() >= m_rows)
        return QVariant();
    switch (role) {
    case Qt::EditRole:
        if (index.row() == m_currentRow)
            return f->editText();
        [[fallthrough]];
    case Qt::DisplayRole:
        if (index.row() == m_currentRow)
            return f->text();  // with what is being edited
        if (index.row() == m_insertRow)
            return QString();
        return cellText(f, dataSet()->RecordFieldValue(recordIndex(index.row()), f));
    case Qt::TextAlignmentRole:
        if (isNumeric(f->DataType()))
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant DBGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal) {
        const Field *f = field(section);
        return f ? title(f->FieldName()) : QVariant();
    }
    if (section < 0 || section >= m_rows)
        return QVariant();
    if (section == m_insertRow)
        return QStringLiteral("*");
    return recordIndex(section) + 1;
}

Qt::ItemFlags DBGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    const Field *f = field(index.column());
    const DataSet *data = dataSet();
    const bool edits = data && (isEditState(data->State()) || (dataSource() && dataSource()->AutoEdit()));
    if (m_editing && f && edits && !m_link.ReadOnly() && f->CanModify())
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool DBGridModel::beginEdit(int row)
{
    try {
        moveTo(row);
        DataSet *data = dataSet();
        if (!data || m_currentRow != row)
            return false;
        if (!isEditState(data->State()))
            m_link.Edit();
        return isEditState(data->State());
    } catch (const std::exception &e) {
        Application::handleException(this, e);
        return false;
    }
}

bool DBGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    Field *f = field(index.column());
    DataSet *data = dataSet();
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable) || !f || !data)
        return false;
    const QString text = value.toString();
    if (text == index.data(Qt::EditRole).toString())
        return false;  // left as it was: no edit, no move
    if (!beginEdit(index.row()))
        return false;
    try {
        f->setEditText(text);
    } catch (const std::exception &e) {
        // A text the field refuses: the application says why; the cell
        // keeps what the field holds.
        Application::handleException(this, e);
        return false;
    }
    return true;
}

bool DBGridModel::canFetchMore(const QModelIndex &parent) const
{
    const auto *data = qobject_cast<const ClientDataSet *>(dataSet());
    // Not while a record is edited: the fetch tells every control that the
    // records changed, and a control would lose what is being typed.
    return !parent.isValid() && data && m_link.Active() && data->State() == dsBrowse && !data->AllFetched();
}

void DBGridModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    auto *data = qobject_cast<ClientDataSet *>(dataSet());
    try {
        QScopedValueRollback<bool> fetching(m_fetching, true);
        data->GetNextPacket();
    } catch (const std::exception &e) {
        // Asked for by the view while it scrolls: nobody above to tell.
        // A failed cursor delivers no more, so this is said once.
        Application::handleException(this, e);
    }
    appendFetched();
}

void DBGridModel::moveTo(int row)
{
    DataSet *data = dataSet();
    if (!data || !m_link.Active() || row < 0 || row >= m_rows || row == m_currentRow)
        return;
    int target = row;
    if (isEditState(data->State())) {
        const int insertRow = m_insertRow;
        const int before = data->RecordCount();
        data->CheckBrowseMode();
        // A new record that was dropped (nothing typed) took its row with it.
        if (insertRow >= 0 && data->RecordCount() == before && target > insertRow)
            --target;
    }
    data->setRecNo(target + 1);
}

void DBGridModel::moveToLast()
{
    DataSet *data = dataSet();
    if (data && m_link.Active())
        data->Last();
}

void DBGridModel::reset()
{
    const Shape s = shapeNow();
    beginResetModel();
    m_fieldOf = visibleFields();
    m_rows = s.rows;
    m_columns = s.columns;
    m_insertRow = s.insertRow;
    m_currentRow = s.currentRow;
    endResetModel();
    Q_EMIT currentRowChanged(m_currentRow);  // the view has lost its current row
}

void DBGridModel::recordsChanged()
{
    if (m_fetching)
        return;  // fetchMore adds the rows
    const Shape s = shapeNow();
    if (s.rows != m_rows || s.columns != m_columns || s.insertRow != m_insertRow) {
        reset();
        return;
    }
    if (m_rows > 0 && m_columns > 0) {
        Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, m_columns - 1));
        Q_EMIT headerDataChanged(Qt::Vertical, 0, m_rows - 1);
    }
    setCurrentRow(s.currentRow);
}

void DBGridModel::scrolled()
{
    appendFetched();  // a move past the last fetched record fetches more
}

void DBGridModel::currentRecordChanged()
{
    const Shape s = shapeNow();
    if (s.rows != m_rows || s.columns != m_columns || s.insertRow != m_insertRow) {
        reset();
        return;
    }
    if (m_currentRow >= 0 && m_columns > 0)
        Q_EMIT dataChanged(index(m_currentRow, 0), index(m_currentRow, m_columns - 1));
    setCurrentRow(s.currentRow);
}

void DBGridModel::appendFetched()
{
    const Shape s = shapeNow();
    if (s.columns != m_columns || s.insertRow != m_insertRow || s.rows < m_rows) {
        reset();
        return;
    }
    if (s.rows > m_rows) {
        beginInsertRows(QModelIndex(), m_rows, s.rows - 1);
        m_rows = s.rows;
        endInsertRows();
    }
    setCurrentRow(s.currentRow);
}

void DBGridModel::setCurrentRow(int row)
{
    const int previous = std::exchange(m_currentRow, row);
    if (row == previous)
        return;
    // The old and new current rows read differently (the edit buffer).
    if (m_columns > 0) {
        if (previous >= 0 && previous < m_rows)
            Q_EMIT dataChanged(index(previous, 0), index(previous, m_columns - 1));
        if (row >= 0 && row < m_rows)
            Q_EMIT dataChanged(index(row, 0), index(row, m_columns - 1));
    }
    Q_EMIT currentRowChanged(row);
}
