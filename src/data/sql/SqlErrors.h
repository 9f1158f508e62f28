// How the SQL provider reads a failure of Qt SQL: a lost connection (an
// error, never a refusal), a duplicate key, and the 16-bit code of any
// other refusal. SQLite reports its extended result code, PostgreSQL its
// SQLSTATE, both in QSqlError::nativeErrorCode().
#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

class ServerDatabase;

namespace sqlerrors {

// The database is PostgreSQL (else SQLite).
inline bool isPostgres(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

// Not open after the failure; for PostgreSQL also SQLSTATE class 08
// (connection exception) and class 57 (operator intervention: the server
// shut down or crashed), except 57014 (a cancelled statement, after which
// the connection lives on).
bool connectionLost(const QSqlDatabase &db, const QSqlError &error);

// SQLite rolled back the whole open transaction at the statement that
// just failed: some errors (SQLITE_FULL, SQLITE_IOERR, SQLITE_NOMEM,
// SQLITE_BUSY and a few more) may end it rather than the one statement,
// and what runs next would run outside it. Ask only while a transaction
// should be open. Always false for PostgreSQL, where a failed statement
// leaves the transaction aborted but open (the provider guards it with
// savepoints).
bool transactionLost(const QSqlDatabase &db);

// A unique or primary-key violation: SQLite's SQLITE_CONSTRAINT_PRIMARYKEY
// (1555) or SQLITE_CONSTRAINT_UNIQUE (2067), PostgreSQL's 23505.
bool duplicateKey(const QSqlError &error);

// The database refused the statement for want of a privilege: PostgreSQL's
// 42501 (insufficient_privilege). Its message is the system's own
// (Msg::NoPrivilege), in the refusal and in the raised EPrivilegeRefused.
bool privilegeRefused(const QSqlDatabase &db, const QSqlError &error);

// The code of a PostgreSQL SQLSTATE: its number when it is five digits
// below 60000, else 60000 + 36 * c1 + c2 of its class (c = the base-36
// value of a character, 0-9 then A-Z); 65535 when there is none.
quint16 sqlStateCode(const QString &state);

// The code and message of a refusal that is not a duplicate key. A code
// equal to one of the reconcile codes 1, 9729 or 9996 becomes 65535.
quint16 refusalCode(const QSqlDatabase &db, const QSqlError &error);
QString refusalMessage(const QSqlDatabase &db, const QSqlError &error);

// Raises the error of a failed statement: on a lost connection after
// telling the server database (connectionLost), else with the database's
// message.
[[noreturn]] void raise(ServerDatabase *database, const QSqlError &error);

} // namespace sqlerrors
