#pragma once

#include "data/Provider.h"

#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>

#include <vector>

class ServerDatabase;
struct sqlite3_stmt;

// The rows of an open query. On SQLite, once Qt has stepped to the first
// row, every row is read, and stepped to, straight from the statement.
// The query runs forward-only (or, on PostgreSQL, taken whole, see
// SqlProvider::openCursor); a packet never runs it again. A lost
// connection raises EDatabaseError from the fetch.
class SqlCursor final : public ProviderCursor {
public:
    SqlCursor(ServerDatabase *database, QSqlQuery &&query, ResultDescription description);

    const ResultDescription &description() const override { return m_description; }
    bool atEnd() const override { return m_atEnd; }
    qsizetype fetchRows(qsizetype maxRows, RowStore &rows) override;
    qsizetype fetch(qsizetype maxRows, QList<QVariant> &rows) override;

private:
    // The next row; false at the end. Raises the database's error.
    bool advance();
    void end(const QSqlError &error);

    QPointer<ServerDatabase> m_database;
    QSqlQuery m_query;
    ResultDescription m_description;
    std::vector<FieldType> m_types;
    sqlite3_stmt *m_direct = nullptr;  // the SQLite statement read straight, once Qt gave the first row
    bool m_started = false;
    bool m_atEnd = false;
};
