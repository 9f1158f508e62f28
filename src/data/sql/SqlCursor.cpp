#include "data/sql/SqlCursor.h"

#include "data/sql/PostgresDirect.h"
#include "data/sql/ServerDatabase.h"
#include "data/sql/SqlErrors.h"
#include "data/sql/SqlValues.h"
#include "data/sql/SqliteDirect.h"
#include "resources/Messages.h"

SqlCursor::SqlCursor(ServerDatabase *database, QSqlQuery &&query, ResultDescription description)
    : m_database(database), m_query(std::move(query)), m_description(std::move(description)),
      m_keepsRest(database && !sqlerrors::isPostgres(database->database()))
{
    QList<FieldType> types;
    for (const ColumnInfo &c : std::as_const(m_description.columns)) {
        m_types.push_back(c.dataType);
        types.append(c.dataType);
    }
    if (m_keepsRest)
        m_rest.clear(int(m_types.size()), types);
    else
        m_postgres = pgdirect::ResultReader::open(m_query, m_types);
}

SqlCursor::~SqlCursor() = default;

qsizetype SqlCursor::fetchRows(qsizetype maxRows, RowStore &rows)
{
    if (atEnd())
        return 0;
    if (!m_database) {
        m_atEnd = true;
        m_rest.clear(0);
        m_restNext = 0;
        throw EDatabaseError(msg(Msg::DatabaseGone));
    }
    if (m_atEnd)
        return handOut(maxRows, rows);
    const qsizetype fetched = read(maxRows, rows);
    if (m_keepsRest && !m_atEnd) {
        // Nothing of the statement stays open past this fetch.
        read(-1, m_rest);
        m_rest.squeeze();
    }
    return fetched;
}

qsizetype SqlCursor::handOut(qsizetype maxRows, RowStore &rows)
{
    const qint32 left = m_rest.rowCount() - m_restNext;
    const qint32 count = maxRows < 0 || maxRows > left ? left : qint32(maxRows);
    for (qint32 i = 0; i < count; ++i) {
        const QVariantList values = m_rest.values(m_restNext++);
        rows.appendRow(values.constData());
    }
    if (m_restNext >= m_rest.rowCount()) {
        m_rest.clear(0);
        m_restNext = 0;
    }
    return count;
}

qsizetype SqlCursor::read(qsizetype maxRows, RowStore &rows)
{
    // Qt lets go of the statement when the connection closes; its
    // query then says what became of it.
    if (m_direct && sqlitedirect::statement(m_query) != m_direct)
        m_direct = nullptr;
    if (m_postgres && !m_postgres->readsResultOf(m_query))
        m_postgres.reset();
    const int columns = int(m_types.size());
    qsizetype fetched = 0;
    while (maxRows < 0 || fetched < maxRows) {
        if (!advance())
            break;
        const qint32 row = rows.appendRow();
        if (m_direct) {
            for (int c = 0; c < columns; ++c)
                sqlitedirect::read(m_direct, c, m_types[size_t(c)], rows, row);
        } else if (m_postgres) {
            const int at = m_query.at();
            for (int c = 0; c < columns; ++c)
                if (!m_postgres->read(at, c, rows, row))
                    rows.set(row, c, sqlvalues::fromDatabase(m_types[size_t(c)], m_query.value(c)));
        } else {
            for (int c = 0; c < columns; ++c)
                rows.set(row, c, sqlvalues::fromDatabase(m_types[size_t(c)], m_query.value(c)));
        }
        ++fetched;
    }
    return fetched;
}

qsizetype SqlCursor::fetch(qsizetype maxRows, QList<QVariant> &rows)
{
    RowStore packet(int(m_types.size()));
    const qsizetype fetched = fetchRows(maxRows, packet);
    for (qint32 r = 0; r < packet.rowCount(); ++r)
        rows.append(packet.values(r));
    return fetched;
}

bool SqlCursor::advance()
{
    if (m_direct) {
        switch (sqlitedirect::step(m_direct)) {
        case sqlitedirect::Step::Row:
            return true;
        case sqlitedirect::Step::Done:
            end(QSqlError());
            return false;
        case sqlitedirect::Step::Failed:
            end(sqlitedirect::stepError(m_direct));
            return false;
        }
    }
    if (!m_query.next()) {
        end(m_query.lastError());
        return false;
    }
    if (!m_started) {
        m_started = true;
        sqlite3_stmt *stmt = sqlitedirect::statement(m_query);
        if (stmt && sqlitedirect::standsOnRow(stmt, int(m_types.size())))
            m_direct = stmt;
    }
    return true;
}

void SqlCursor::end(const QSqlError &error)
{
    m_atEnd = true;
    m_direct = nullptr;
    m_postgres.reset();  // the result goes with the query
    m_query.finish();
    if (error.type() != QSqlError::NoError)
        sqlerrors::raise(m_database, error);
}
