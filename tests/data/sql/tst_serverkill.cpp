// A PostgreSQL server killed (SIGKILL of its postmaster) under a client
// dataset whose changes sit in an open transaction: the caller gets an
// error, nothing of the transaction reaches the database, the dataset keeps
// every change in its log, and after a reconnect through the broker to the
// second server, which holds the same table, applying them again succeeds.
//
// The test kills servers, so it starts two of its own (scripts/pg-servers.sh,
// watched by this process: a time-out leaves nothing behind) instead of
// using the shared ones. PostgreSQL only: SQLite has no server to lose.
#include "OwnPgServers.h"
#include "TestDatabases.h"

#include "data/sql/AppServer.h"
#include "data/ClientDataSet.h"
#include "data/sql/Connection.h"
#include "data/DataErrors.h"
#include "data/Field.h"
#include "data/IDataBase.h"
#include "data/ObjectBroker.h"
#include "data/sql/ServerDatabase.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>

#include <csignal>

namespace {

void exec(ServerDatabase *db, const QString &sql)
{
    QSqlQuery q(db->database());
    if (!q.exec(sql))
        throw EDatabaseError(sql + QStringLiteral(": ") + q.lastError().text());
}

// id -> name of the table, as a fresh connection sees it.
QMap<int, QString> rowsOn(const testdb::PgServer &server, const testdb::DatabaseInfo &info)
{
    testdb::DatabaseInfo there = info;
    there.host = server.host;
    there.port = server.port;
    std::unique_ptr<ServerDatabase> db(testdb::openDatabase(there, QStringLiteral("check")));
    QSqlQuery q(db->database());
    QMap<int, QString> rows;
    if (!q.exec(QStringLiteral("SELECT id, name FROM items")))
        throw EDatabaseError(q.lastError().text());
    while (q.next())
        rows.insert(q.value(0).toInt(), q.value(1).toString());
    return rows;
}

QMap<int, QString> rowsOf(ClientDataSet &cds)
{
    QMap<int, QString> rows;
    for (cds.First(); !cds.Eof(); cds.Next())
        rows.insert(cds.FieldByName(QStringLiteral("id"))->value().toInt(),
                    cds.FieldByName(QStringLiteral("name"))->asString());
    return rows;
}

} // namespace

class tst_ServerKill : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void killedServerLosesNoClientChanges_data();
    void killedServerLosesNoClientChanges();

private:
    std::unique_ptr<testdb::OwnPgServers> m_own;
    QList<testdb::PgServer> m_servers;
};

void tst_ServerKill::initTestCase()
{
    m_own = std::make_unique<testdb::OwnPgServers>(QStringLiteral(RVX_PG_SCRIPT), 2);
    QVERIFY2(m_own->ok(), qPrintable(m_own->error()));
    m_servers = m_own->servers();
}

void tst_ServerKill::cleanupTestCase()
{
    m_own.reset();
}

void tst_ServerKill::killedServerLosesNoClientChanges_data()
{
    QTest::addColumn<bool>("applyBeforeKill");
    QTest::newRow("changes applied, transaction open") << true;
    QTest::newRow("transaction open, nothing applied yet") << false;
}

void tst_ServerKill::killedServerLosesNoClientChanges()
{
    QFETCH(bool, applyBeforeKill);
    const testdb::PgServer first = m_servers[0], second = m_servers[1];
    const testdb::DatabaseInfo info = testdb::createDatabase(m_servers, QStringLiteral("kill"));
    const QMap<int, QString> original{{1, "one"}, {2, "two"}, {3, "three"}};
    for (const testdb::PgServer &server : m_servers) {
        testdb::DatabaseInfo there = info;
        there.host = server.host;
        there.port = server.port;
        std::unique_ptr<ServerDatabase> db(testdb::openDatabase(there, QStringLiteral("schema")));
        // The test servers commit without waiting for the log; this set-up
        // must survive the kill that follows.
        exec(db.get(), QStringLiteral("SET synchronous_commit TO on"));
        exec(db.get(), QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, name VARCHAR(20))"));
        exec(db.get(), QStringLiteral("INSERT INTO items VALUES (1, 'one'), (2, 'two'), (3, 'three')"));
    }

    // In list order: the first server, and the second when it fails.
    ObjectBroker broker;
    broker.addServer(first.address());
    broker.addServer(second.address());
    Connection conn;
    testdb::configure(conn, info);
    conn.setComputerName(QString());
    conn.setObjectBroker(&broker);
    conn.setUseBroker(true);
    conn.addProvider(QStringLiteral("dspItems"));

    ClientDataSet cds;
    cds.setRemoteServer(&conn);
    cds.setProviderName(QStringLiteral("dspItems"));
    cds.setCommandText(QStringLiteral("SELECT id, name FROM items ORDER BY id"));
    cds.Open();
    QCOMPARE(conn.connectedTo(), first.address());
    QCOMPARE(rowsOf(cds), original);

    cds.First();
    cds.Edit();
    cds.FieldByName(QStringLiteral("name"))->setValue(QStringLiteral("changed"));
    cds.Post();
    cds.Append();
    cds.FieldByName(QStringLiteral("id"))->setValue(4);
    cds.FieldByName(QStringLiteral("name"))->setValue(QStringLiteral("four"));
    cds.Post();
    cds.First();
    cds.MoveBy(2);  // id 3
    QCOMPARE(cds.FieldByName(QStringLiteral("id"))->value().toInt(), 3);
    cds.Delete();
    const QMap<int, QString> changed{{1, "changed"}, {2, "two"}, {4, "four"}};
    QCOMPARE(rowsOf(cds), changed);
    QCOMPARE(cds.ChangeCount(), 3);

    IDataBase *t = conn.appServer()->queryInterface<IDataBase>();
    QVERIFY(t);
    t->StartTransaction();
    if (applyBeforeKill) {
        QCOMPARE(cds.ApplyUpdates(-1), 0);
        QCOMPARE(cds.ChangeCount(), 3);  // accepted, waiting for the commit
    }

    QElapsedTimer sinceKill;
    sinceKill.start();
    QVERIFY(m_own->stop(0, SIGKILL));

    // The caller hears of it, and nothing is lost on the client.
    try {
        if (applyBeforeKill)
            t->Commit();
        else
            cds.ApplyUpdates(-1);
        QFAIL("the lost server was not reported");
    } catch (const EDatabaseError &e) {
        QVERIFY(!e.message().isEmpty());
        qInfo("error after the kill: %s", qPrintable(e.message()));
    }
    QVERIFY(!t->InTransaction());
    QVERIFY(conn.linkLost());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, conn.provider(QStringLiteral("dspItems")));
    QCOMPARE(cds.ChangeCount(), 3);
    QCOMPARE(rowsOf(cds), changed);

    // Reconnect: the broker finds the first server down and takes the second.
    t = nullptr;
    QElapsedTimer failover;
    failover.start();
    conn.setConnected(false);
    conn.setConnected(true);
    const qint64 failoverMs = failover.elapsed();
    QCOMPARE(conn.connectedTo(), second.address());
    QVERIFY(broker.Servers().at(0).HasFailed);

    t = conn.appServer()->queryInterface<IDataBase>();
    t->StartTransaction();
    QCOMPARE(cds.ApplyUpdates(-1), 0);
    t->Commit();
    QCOMPARE(cds.ChangeCount(), 0);
    qInfo("failover through the broker: %lld ms; from the kill to the changes saved: %lld ms", failoverMs,
          sinceKill.elapsed());
    QCOMPARE(rowsOn(second, info), changed);

    // The killed server, started again, holds none of the lost transaction.
    QVERIFY2(m_own->restart(0), qPrintable(m_own->error()));
    m_servers = m_own->servers();
    QCOMPARE(rowsOn(m_servers[0], info), original);
}

QTEST_GUILESS_MAIN(tst_ServerKill)
#include "tst_serverkill.moc"
