#include "data/sql/ServerDatabase.h"

#include "data/DataErrors.h"
#include "data/sql/AnswerWatch.h"
#include "data/sql/LibPq.h"
#include "data/sql/SqlErrors.h"
#include "resources/Messages.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>


namespace {

bool isSqlite(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QSQLITE");
}

// SQLITE_BUSY and its extended codes (SQLITE_BUSY_SNAPSHOT 517, ...).
bool isBusy(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok && (code & 0xff) == 5;
}

} // namespace

ServerDatabase::ServerDatabase(const QString &connectionName, int busyTimeout, QObject *parent)
    : ServerTransaction(parent), m_connectionName(connectionName), m_busyTimeout(busyTimeout)
{
    // SQLite with its rollback journal locks every other connection out of
    // writing while one still reads: a client dataset that has fetched only
    // its first packets would stop the other desks from saving. With the
    // write-ahead log readers and the writer do not wait for each other.
    QSqlDatabase db = database();
    // FULL, not the write-ahead log's usual NORMAL: a registered
    // application survives a power cut once the register said it is stored.
    if (db.isOpen() && isSqlite(db)) {
        QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous=FULL"));
    }
}

ServerDatabase::~ServerDatabase()
{
    m_answerWatch.reset();  // before the socket closes
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase ServerDatabase::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

QString ServerDatabase::driverName() const
{
    return database().driverName();
}

void ServerDatabase::setAnswerDeadline(int ms)
{
    m_answerWatch.reset();
    m_answerDeadline = ms;
    const QSqlDatabase db = database();
    if (ms <= 0 || !db.isOpen() || !sqlerrors::isPostgres(db))
        return;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "pg_conn*") != 0)
        return;
    PGconn *conn = *static_cast<PGconn *const *>(handle.data());
    if (const libpq::Functions *pq = libpq::functions(); conn && pq)
        m_answerWatch = std::make_unique<AnswerWatch>(pq->socket(conn), ms);
}

bool ServerDatabase::answerDeadlinePassed() const
{
    return m_answerWatch && m_answerWatch->fired();
}

void ServerDatabase::startTransaction()
{
    if (m_inTransaction)
        throw EDatabaseError(msg(Msg::TransactionOpen));
    QSqlDatabase db = database();
    if (db.isOpen() && isSqlite(db)) {
        QSqlQuery begin(db);
        if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            const QSqlError error = begin.lastError();
            if (isBusy(error))
                throw EDatabaseBusy(msg(Msg::DatabaseBusy).arg(m_busyTimeout / 1000.0));
            throw EDatabaseError(msg(Msg::CannotStartTransaction).arg(error.text()));
        }
        m_inTransaction = true;
        return;
    }
    if (!db.isOpen() || !db.transaction()) {
        const QSqlError error = db.lastError();
        if (sqlerrors::connectionLost(db, error))
            connectionLost();
        throw EDatabaseError(msg(Msg::CannotStartTransaction).arg(error.text()));
    }
    m_inTransaction = true;
}

void ServerDatabase::commit()
{
    if (!m_inTransaction)
        throw EDatabaseError(msg(Msg::NoTransaction));
    QSqlDatabase db = database();
    CommitMark mark;
    if (m_commitLookup && db.isOpen() && sqlerrors::isPostgres(db)) {
        QSqlQuery id(db);
        if (!id.exec(QStringLiteral("SELECT txid_current(), pg_current_wal_insert_lsn()::text, "
                                    "substr(pg_walfile_name(pg_current_wal_insert_lsn()), 1, 8)"))
            || !id.next()) {
            const QSqlError error = id.lastError();
            if (sqlerrors::connectionLost(db, error))
                connectionLost();
            else {
                db.rollback();
                endTransaction(false);
            }
            throw EDatabaseError(msg(Msg::CannotCommit).arg(error.text()));
        }
        mark = {id.value(0).toLongLong(), id.value(1).toString(), id.value(2).toString()};
    }
    if (m_beforeCommit)
        m_beforeCommit();
    if (!db.isOpen() || !db.commit()) {
        const QSqlError error = db.lastError();
        // A commit that failed leaves nothing committed: the transaction is
        // over. One whose answer was lost may have committed all the same.
        if (!sqlerrors::connectionLost(db, error)) {
            db.rollback();
            endTransaction(false);
            throw EDatabaseError(msg(Msg::CannotCommit).arg(error.text()));
        }
        // A server that hung is named as such, not by the shut socket.
        const QString reason = answerDeadlinePassed()
                                   ? msg(Msg::ServerNotAnswering).arg(m_answerDeadline / 1000.0)
                                   : error.text();
        if (mark.xid == 0) {
            connectionLost();
            throw EDatabaseError(msg(Msg::CannotCommit).arg(reason));
        }
        bool committed = false;
        try {
            committed = m_commitLookup(mark);
        } catch (const Exception &e) {
            connectionLost();
            throw EDatabaseError(msg(Msg::CommitOutcomeUnknown).arg(e.message()));
        }
        if (!committed) {
            connectionLost();
            throw EDatabaseError(msg(Msg::CannotCommit).arg(reason));
        }
        m_lost = true;
        m_lostInTransaction = false;
    }
    endTransaction(true);
}

void ServerDatabase::rollback()
{
    if (!m_inTransaction)
        throw EDatabaseError(msg(Msg::NoTransaction));
    QSqlDatabase db = database();
    const bool ok = db.isOpen() && db.rollback();
    const QSqlError error = db.lastError();
    // Whatever the answer, the changes are not in the database: on a lost
    // connection the server has rolled back already.
    if (!ok && sqlerrors::connectionLost(db, error)) {
        connectionLost();
        return;
    }
    endTransaction(false);
    if (!ok)
        throw EDatabaseError(msg(Msg::CannotRollback).arg(error.text()));
}

void ServerDatabase::connectionLost()
{
    if (!m_lost)
        m_lostInTransaction = m_inTransaction;
    m_lost = true;
    transactionLost();
}

void ServerDatabase::transactionLost()
{
    if (m_inTransaction)
        endTransaction(false);
}

void ServerDatabase::endTransaction(bool committed)
{
    m_inTransaction = false;
    m_applySavepointHeld = false;
    Q_EMIT transactionEnded(committed);
}
