#pragma once

#include "data/Provider.h"
#include "data/RowStore.h"

#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>
#include <vector>

class ServerDatabase;
struct sqlite3_stmt;
namespace pgdirect {
class ResultReader;
}

// The rows of an open query. On SQLite, once Qt has stepped to the first
// row, every row is read, and stepped to, straight from the statement; on
// PostgreSQL the values are read straight from the result Qt took.
// The query runs forward-only (or, on PostgreSQL, taken whole, see
// SqlProvider::openCursor); a packet never runs it again. A lost
// connection raises EDatabaseError from the fetch.
//
// On SQLite a statement not run to its end holds a read snapshot: once
// another connection commits, this connection can write nothing more
// (SQLITE_BUSY_SNAPSHOT), and the write-ahead log cannot be folded back.
// So the first fetch reads the statement to its end and lets it go: the
// rows past that packet wait here, in memory, for the next packets, as a
// PostgreSQL result does. No read stays open between two fetches.
class SqlCursor final : public ProviderCursor {
public:
    SqlCursor(ServerDatabase *database, QSqlQuery &&query, ResultDescription description);
    ~SqlCursor() override;

    const ResultDescription &description() const override { return m_description; }
    bool atEnd() const override { return m_atEnd && m_restNext >= m_rest.rowCount(); }
    qsizetype fetchRows(qsizetype maxRows, RowStore &rows) override;
    qsizetype fetch(qsizetype maxRows, QList<QVariant> &rows) override;

private:
    // The next row; false at the end. Raises the database's error.
    bool advance();
    // Reads up to maxRows rows (-1: all) from the statement into `rows`.
    qsizetype read(qsizetype maxRows, RowStore &rows);
    // Rows of m_rest handed out into `rows`, up to maxRows (-1: all).
    qsizetype handOut(qsizetype maxRows, RowStore &rows);
    void end(const QSqlError &error);

    QPointer<ServerDatabase> m_database;
    QSqlQuery m_query;
    ResultDescription m_description;
    std::vector<FieldType> m_types;
    sqlite3_stmt *m_direct = nullptr;  // the SQLite statement read straight, once Qt gave the first row
    std::unique_ptr<pgdirect::ResultReader> m_postgres;  // the PostgreSQL result read straight
    bool m_started = false;
    bool m_atEnd = false;         // the statement is at its end (rows may wait in m_rest)
    bool m_keepsRest = false;     // SQLite: the rest of the result is read into m_rest
    RowStore m_rest;              // rows read but not yet handed out
    qint32 m_restNext = 0;        // the next row of m_rest to hand out
};
