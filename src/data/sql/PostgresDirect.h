// A PostgreSQL result that Qt's driver took whole (a query that is not
// forward-only) read straight from libpq (QSqlResult::handle gives the
// PGresult): the common column types are parsed once from their text into a
// row store, without the QVariant Qt's driver makes of every value and the
// conversion that sqlvalues::fromDatabase then does. Each value is the one
// Qt SQL reads for it, in the form the field keeps: a positive bigint a
// qulonglong, a numeric its text (high precision), a null of the column's
// type; columns of other types (times, timestamps, bytea, ...) are left to
// Qt, on the row the query stands on. The result stays Qt's: Qt frees it.
#pragma once

#include "data/DataTypes.h"

#include <QMetaType>

#include <memory>
#include <vector>

class QSqlQuery;
class RowStore;
struct pg_result;
namespace libpq {
struct Functions;
}

namespace pgdirect {

class ResultReader {
public:
    // The reader of the result of an executed QPSQL query of these column
    // types; null for another driver, a streamed (forward-only) result, or
    // one whose shape differs.
    static std::unique_ptr<ResultReader> open(const QSqlQuery &query, const std::vector<FieldType> &types);

    // The query still holds the result this reads.
    bool readsResultOf(const QSqlQuery &query) const;

    // Reads column `column` of result row `row` into rows at `target`;
    // false, with nothing written, for a column left to Qt.
    bool read(int row, int column, RowStore &rows, qint32 target) const;

    enum class Kind : quint8 { Qt, Int, BigInt, Float, Text, Bool, Date, Numeric };

private:
    struct Column {
        Kind kind = Kind::Qt;
        FieldType type = ftUnknown;
        QMetaType nullType;  // what Qt gives for a null
    };
    bool readAsValue(const Column &col, const char *text, int length, RowStore &rows, qint32 target,
                     int column) const;
    ResultReader(const libpq::Functions *pq, pg_result *result, std::vector<Column> columns)
        : m_pq(pq), m_result(result), m_columns(std::move(columns))
    {
    }

    const libpq::Functions *m_pq;
    pg_result *m_result;
    std::vector<Column> m_columns;
};

} // namespace pgdirect
