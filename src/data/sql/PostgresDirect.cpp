#include "data/sql/PostgresDirect.h"

#include "data/RowStore.h"
#include "data/sql/LibPq.h"
#include "data/sql/SqlValues.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>


#include <charconv>
#include <cstring>

namespace pgdirect {

namespace {

// The type OIDs of PostgreSQL's catalogue (pg_type.dat) read here.
enum Oid : ::Oid {
    BoolOid = 16,
    NameOid = 19,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    TextOid = 25,
    Float4Oid = 700,
    Float8Oid = 701,
    BpcharOid = 1042,
    VarcharOid = 1043,
    DateOid = 1082,
    NumericOid = 1700,
};

template <typename T>
bool whole(const char *text, int length, T &value)
{
    const auto [end, error] = std::from_chars(text, text + length, value);
    return error == std::errc() && end == text + length;
}

template <typename Handle>
Handle *handleOf(const QVariant &handle, const char *typeName)
{
    if (qstrcmp(handle.typeName(), typeName) != 0)
        return nullptr;
    return *static_cast<Handle *const *>(handle.constData());
}

} // namespace

std::unique_ptr<ResultReader> ResultReader::open(const QSqlQuery &query, const std::vector<FieldType> &types)
{
    const QSqlResult *result = query.result();
    if (!result || query.isForwardOnly() || !query.isActive() || !query.isSelect())
        return nullptr;
    pg_result *res = handleOf<pg_result>(result->handle(), "pg_result*");
    const libpq::Functions *pq = libpq::functions();
    if (!res || !pq || pq->resultStatus(res) != PGRES_TUPLES_OK || pq->nfields(res) != int(types.size())
        || pq->binaryTuples(res))
        return nullptr;
    const QSqlDriver *driver = query.driver();
    const PGconn *conn = driver ? handleOf<pg_conn>(driver->handle(), "pg_conn*") : nullptr;
    // Qt reads texts as UTF-8 only on a UTF-8 connection.
    const bool utf8 = conn && std::strcmp(pq->encodingToChar(pq->clientEncoding(conn)), "UTF8") == 0;
    const bool precise = query.numericalPrecisionPolicy() == QSql::HighPrecision;
    const QSqlRecord record = query.record();
    std::vector<Column> columns(types.size());
    for (int c = 0; c < int(types.size()); ++c) {
        Column &col = columns[size_t(c)];
        col.type = types[size_t(c)];
        col.nullType = record.field(c).metaType();
        switch (pq->ftype(res, c)) {
        case BoolOid: col.kind = Kind::Bool; break;
        case Int2Oid:
        case Int4Oid: col.kind = Kind::Int; break;
        case Int8Oid: col.kind = Kind::BigInt; break;
        case Float4Oid:
        case Float8Oid: col.kind = Kind::Float; break;
        case DateOid: col.kind = Kind::Date; break;
        case NumericOid: col.kind = precise ? Kind::Numeric : Kind::Qt; break;
        case NameOid:
        case TextOid:
        case BpcharOid:
        case VarcharOid: col.kind = utf8 ? Kind::Text : Kind::Qt; break;
        default: col.kind = Kind::Qt; break;
        }
    }
    return std::unique_ptr<ResultReader>(new ResultReader(pq, res, std::move(columns)));
}

bool ResultReader::readsResultOf(const QSqlQuery &query) const
{
    const QSqlResult *result = query.result();
    return result && query.isActive() && handleOf<pg_result>(result->handle(), "pg_result*") == m_result;
}

bool ResultReader::read(int row, int column, RowStore &rows, qint32 target) const
{
    const Column &col = m_columns[size_t(column)];
    if (col.kind == Kind::Qt)
        return false;
    const char *text = m_pq->getvalue(m_result, row, column);
    const int length = m_pq->getlength(m_result, row, column);
    // A null has length 0 (and the text ""): only an empty value is asked.
    if (length == 0 && m_pq->getisnull(m_result, row, column)) {
        rows.setNull(target, column, col.nullType);  // fromDatabase keeps a null as it is
        return true;
    }
    // The common values straight into the store, where fromDatabase would
    // keep them as Qt's driver gives them (a date, a Boolean always).
    const bool kept = !sqlvalues::convertsFromDatabase(col.type);
    switch (col.kind) {
    case Kind::Date:
        if (length == 10) {
            const QDate d = sqlvalues::isoDate(text);
            if (d.isValid()) {
                rows.setDate(target, column, d);
                return true;
            }
        }
        break;
    case Kind::Int: {
        int v = 0;
        if (!whole(text, length, v))
            return false;  // Qt's own reading of what this does not read
        if (kept) {
            rows.setInt(target, column, v);
            return true;
        }
        break;
    }
    case Kind::BigInt:
        if (kept && text[0] == '-') {
            qlonglong v = 0;
            if (!whole(text, length, v))
                return false;
            rows.setLongLong(target, column, v);
            return true;
        }
        if (kept) {
            qulonglong v = 0;
            if (!whole(text, length, v))
                return false;
            rows.setULongLong(target, column, v);
            return true;
        }
        break;
    case Kind::Float:
        if (kept) {
            double v = 0;
            if (!whole(text, length, v))
                return false;
            rows.setDouble(target, column, v);
            return true;
        }
        break;
    case Kind::Text:
        if (kept && rows.setText(target, column, text, length))
            return true;
        break;
    default:
        break;
    }
    return readAsValue(col, text, length, rows, target, column);
}

bool ResultReader::readAsValue(const Column &col, const char *text, int length, RowStore &rows, qint32 target,
                               int column) const
{
    // What Qt's driver makes of the text; then the field's form of it.
    QVariant value;
    switch (col.kind) {
    case Kind::Qt:
        return false;
    case Kind::Bool:
        value = QVariant(text[0] == 't');
        break;
    case Kind::Date:
        value = QVariant(QDate::fromString(QString::fromLatin1(text, length), Qt::ISODate));
        break;
    case Kind::Int: {
        int v = 0;
        if (!whole(text, length, v))
            return false;
        value = QVariant(v);
        break;
    }
    case Kind::BigInt:
        if (text[0] == '-') {
            qlonglong v = 0;
            if (!whole(text, length, v))
                return false;
            value = QVariant(v);
        } else {
            qulonglong v = 0;
            if (!whole(text, length, v))
                return false;
            value = QVariant(v);
        }
        break;
    case Kind::Float: {
        double v = 0;
        if (!whole(text, length, v))
            return false;
        value = QVariant(v);
        break;
    }
    case Kind::Text:
        value = QVariant(QString::fromUtf8(text, length));
        break;
    case Kind::Numeric:
        value = QVariant(QString::fromLatin1(text, length));
        break;
    }
    rows.set(target, column, sqlvalues::fromDatabase(col.type, std::move(value)));
    return true;
}

} // namespace pgdirect
