// src/data/sql, the data layer's SQL side (QtSql): the connection and its
// server object and database, and this provider with the helpers it is made
// of. A program without a data connection does not link it.
//
// The provider over the application server's Qt SQL database (SQLite or
// PostgreSQL). The statement runs forward-only with its parameters bound by
// name. Changes go to the one table of the select: an insert, or an update
// or a delete that finds its row by the table's key and the original values
// of the other columns, so a row that another desk changed or deleted
// meanwhile is refused with code 1. A duplicate key is 9729 on insert and
// 9996 on update, read from the database's own error. Other refusals keep
// the database's code and message: SQLite's extended result code as it is;
// a PostgreSQL SQLSTATE as its number when it is five digits below 60000
// (23503 for 23503), else 60000 + 36 * c1 + c2 of its class's two base-36
// characters (42P01 gives 60000 + 36 * 4 + 2); the message begins with the
// state in brackets. A lost connection is an error, never a refusal: the
// server database is told (connectionLost) and EDatabaseError raised. So
// is a statement at which SQLite rolled back the whole transaction (a full
// disk, an I/O error): the apply stops there and keeps nothing, and a
// transaction of the caller is over (transactionLost).
//
// The provider only ties the parts together: the column types and keys
// (SqlColumnTypes.h), the cursor that fetches packets (SqlCursor.h), the
// statement cache (SqlStatementCache.h) and the resolver that writes a
// delta (SqlResolver.h).
#pragma once

#include "data/Provider.h"

#include <QObject>
#include <QPointer>

class ServerDatabase;
class SqlStatementCache;

class SqlProvider : public QObject, public Provider {
    Q_OBJECT
public:
    explicit SqlProvider(ServerDatabase *database, QObject *parent = nullptr);
    ~SqlProvider() override;

    ServerDatabase *database() const { return m_database; }
    // The statement the last data request named.
    const QString &commandText() const { return m_commandText; }

    QVariant DataRequest(const QVariant &data) override;
    std::unique_ptr<ProviderCursor> openCursor(const Params &params,
                                               const QString &commandText = QString()) override;
    ApplyResult ApplyUpdates(const Delta &delta, int maxErrors) override;

private:
    QPointer<ServerDatabase> m_database;
    QString m_commandText;
    std::unique_ptr<SqlStatementCache> m_statements;  // the resolver's, kept across applies
};
