// One open database of the application server: the Qt SQL connection that
// the providers run their SQL on, and its transaction. The connection
// component (Connection) opens it; the providers (SqlProvider) and the
// transaction interface of the server object work on it.
//
// A client dataset that applies its changes while a transaction is open
// keeps the accepted changes until transactionEnded() tells it how the
// transaction ended. GUI thread only.
#pragma once

#include "data/ServerTransaction.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

class ServerDatabase : public ServerTransaction {
    Q_OBJECT
public:
    // Takes over the Qt connection `connectionName`, which must already be
    // added and open; the destructor closes and removes it. `busyTimeout`:
    // the milliseconds SQLite was told to wait for a lock (for the message).
    explicit ServerDatabase(const QString &connectionName, int busyTimeout = 30000, QObject *parent = nullptr);
    ~ServerDatabase() override;
    ServerDatabase(const ServerDatabase &) = delete;
    ServerDatabase &operator=(const ServerDatabase &) = delete;

    QString connectionName() const { return m_connectionName; }
    QSqlDatabase database() const;
    QString driverName() const;  // "QSQLITE" or "QPSQL"

    // Each raises EDatabaseError when the database refuses; starting while
    // a transaction is open and ending one that is not open are errors too.
    // On SQLite a transaction takes the write lock at its start (BEGIN
    // IMMEDIATE): a save waits for another writer there, before it wrote
    // anything, and EDatabaseBusy says so when the wait ran out.
    void startTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    // A statement found the connection gone (the server stopped or the
    // link broke): an open transaction is over (rolled back by the server),
    // transactionEnded(false) fires, and the caller raises its error.
    void connectionLost();
    // Whether connectionLost() was called, and whether a transaction was
    // open at that moment (the rest of its work must not run elsewhere).
    bool isLost() const { return m_lost; }
    bool lostInTransaction() const { return m_lostInTransaction; }
    // The database rolled back the open transaction on its own (SQLite
    // does at some errors): the same, but the connection lives on.
    void transactionLost();

private:
    void endTransaction(bool committed);

    QString m_connectionName;
    int m_busyTimeout = 30000;
    bool m_inTransaction = false;
    bool m_lost = false;
    bool m_lostInTransaction = false;
};
