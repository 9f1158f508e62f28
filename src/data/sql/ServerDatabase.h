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
    // added and open; the destructor closes and removes it.
    explicit ServerDatabase(const QString &connectionName, QObject *parent = nullptr);
    ~ServerDatabase() override;
    ServerDatabase(const ServerDatabase &) = delete;
    ServerDatabase &operator=(const ServerDatabase &) = delete;

    QString connectionName() const { return m_connectionName; }
    QSqlDatabase database() const;
    QString driverName() const;  // "QSQLITE" or "QPSQL"

    // Each raises EDatabaseError when the database refuses; starting while
    // a transaction is open and ending one that is not open are errors too.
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
    bool m_inTransaction = false;
    bool m_lost = false;
    bool m_lostInTransaction = false;
};
