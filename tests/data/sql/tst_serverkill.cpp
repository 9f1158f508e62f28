// The primary of a PostgreSQL cluster (a primary and two synchronous hot
// standbys) killed with SIGKILL under a client dataset that saves through
// the broker's list of the three nodes: whatever the moment of the kill, a
// standby promoted becomes the database the connection finds by itself;
// every change the caller was told is saved is there exactly once, every
// other change stays in the log and saves there once; a COMMIT whose answer
// the kill swallowed is looked up, not reported failed when it committed.
// A primary that hangs instead (SIGSTOP: no answer, no error) is given up
// after the connection's answer deadline as if it had died.
//
// Each case starts a cluster of its own (scripts/pg-cluster.sh, watched by
// this process) and promotes a standby itself, as a failover manager would.
// PostgreSQL only: SQLite has no server to lose.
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
#include "data/sql/SqlErrors.h"

#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <memory>
#include <thread>

#include <csignal>

namespace {

void exec(ServerDatabase *db, const QString &sql)
{
    QSqlQuery q(db->database());
    if (!q.exec(sql))
        throw EDatabaseError(sql + QStringLiteral(": ") + q.lastError().text());
}

testdb::DatabaseInfo on(const testdb::PgServer &server, const testdb::DatabaseInfo &info)
{
    testdb::DatabaseInfo there = info;
    there.host = server.host;
    there.port = server.port;
    return there;
}

// id -> name of the table, as a fresh connection to `server` sees it.
QMap<int, QString> rowsOn(const testdb::PgServer &server, const testdb::DatabaseInfo &info)
{
    std::unique_ptr<ServerDatabase> db(testdb::openDatabase(on(server, info), QStringLiteral("check")));
    QSqlQuery q(db->database());
    QMap<int, QString> rows;
    if (!q.exec(QStringLiteral("SELECT id, name FROM items")))
        throw EDatabaseError(q.lastError().text());
    while (q.next()) {
        if (rows.contains(q.value(0).toInt()))
            rows.insert(-1, QStringLiteral("twice"));
        rows.insert(q.value(0).toInt(), q.value(1).toString());
    }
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

const QMap<int, QString> kOriginal{{1, "one"}, {2, "two"}, {3, "three"}};
const QMap<int, QString> kChanged{{1, "changed"}, {2, "two"}, {4, "four"}};

// Three changes in the log: one modified, one inserted, one deleted.
void changeThree(ClientDataSet &cds)
{
    cds.First();
    cds.Edit();
    cds.FieldByName(QStringLiteral("name"))->setValue(QStringLiteral("changed"));
    cds.Post();
    cds.Append();
    cds.FieldByName(QStringLiteral("id"))->setValue(4);
    cds.FieldByName(QStringLiteral("name"))->setValue(QStringLiteral("four"));
    cds.Post();
    cds.First();
    cds.MoveBy(2);
    cds.Delete();
}

} // namespace

class tst_ServerKill : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void killedPrimaryLosesNoClientChanges_data();
    void killedPrimaryLosesNoClientChanges();
    void nextRequestWaitsForTheNewPrimary();
    void primaryTurnedReadOnlyIsALostLink();
    void commitWhoseAnswerWasLost_data();
    void commitWhoseAnswerWasLost();
    void hungPrimaryIsGivenUp_data();
    void hungPrimaryIsGivenUp();

private:
    // The cluster's database with the table, and a connection through the
    // broker's list of the nodes, a standby listed first.
    void setUpDatabase();
    void setUpConnection(Connection &conn, ObjectBroker &broker, ClientDataSet &cds);
    testdb::PgServer primary() const { return m_own->servers().at(m_own->primary()); }

    std::unique_ptr<testdb::OwnPgServers> m_own;
    testdb::DatabaseInfo m_info;
};

void tst_ServerKill::init()
{
    m_own = std::make_unique<testdb::OwnPgServers>(QStringLiteral(RVX_PG_CLUSTER_SCRIPT), 3);
    QVERIFY2(m_own->ok(), qPrintable(m_own->error()));
    QCOMPARE(m_own->primary(), 0);
    setUpDatabase();
}

void tst_ServerKill::cleanup()
{
    m_own.reset();
}

void tst_ServerKill::setUpDatabase()
{
    // Made on the primary only: the standbys replicate it.
    m_info = testdb::createDatabase(primary(), QStringLiteral("kill"));
    std::unique_ptr<ServerDatabase> db(testdb::openDatabase(m_info, QStringLiteral("schema")));
    exec(db.get(), QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, name VARCHAR(20))"));
    exec(db.get(), QStringLiteral("INSERT INTO items VALUES (1, 'one'), (2, 'two'), (3, 'three')"));
    // A node lists no database it has not replayed yet (and libpq gives
    // up on such a node's refusal).
    QVERIFY(m_own->waitForStandbys());
}

void tst_ServerKill::setUpConnection(Connection &conn, ObjectBroker &broker, ClientDataSet &cds)
{
    const QList<testdb::PgServer> nodes = m_own->servers();
    broker.setLoadBalanced(true);  // spreads reads only; a writer goes to the primary
    broker.addServer(nodes[1].address());
    broker.addServer(nodes[0].address());
    broker.addServer(nodes[2].address());
    testdb::configure(conn, m_info);
    conn.setComputerName(QString());
    conn.setObjectBroker(&broker);
    conn.setUseBroker(true);
    conn.setConnectTimeout(2);
    conn.addProvider(QStringLiteral("dspItems"));
    cds.setRemoteServer(&conn);
    cds.setProviderName(QStringLiteral("dspItems"));
    cds.setCommandText(QStringLiteral("SELECT id, name FROM items ORDER BY id"));
}

void tst_ServerKill::killedPrimaryLosesNoClientChanges_data()
{
    QTest::addColumn<bool>("applyBeforeKill");
    QTest::newRow("changes applied, transaction open") << true;
    QTest::newRow("transaction open, nothing applied yet") << false;
}

void tst_ServerKill::killedPrimaryLosesNoClientChanges()
{
    QFETCH(bool, applyBeforeKill);
    ObjectBroker broker;
    Connection conn;
    ClientDataSet cds;
    setUpConnection(conn, broker, cds);
    cds.Open();
    QCOMPARE(conn.connectedTo(), primary().address());
    QCOMPARE(rowsOf(cds), kOriginal);
    changeThree(cds);
    QCOMPARE(cds.ChangeCount(), 3);

    IDataBase *t = conn.appServer()->queryInterface<IDataBase>();
    QVERIFY(t);
    t->StartTransaction();
    if (applyBeforeKill) {
        QCOMPARE(cds.ApplyUpdates(-1), 0);
        QCOMPARE(cds.ChangeCount(), 3);  // accepted, waiting for the commit
    }
    QVERIFY(m_own->stop(m_own->primary(), SIGKILL));

    // The caller hears of it, and nothing is lost on the client.
    try {
        if (applyBeforeKill)
            t->Commit();
        else
            cds.ApplyUpdates(-1);
        QFAIL("the lost primary was not reported");
    } catch (const EDatabaseError &e) {
        QVERIFY(!e.message().isEmpty());
    }
    QVERIFY(!t->InTransaction());
    QVERIFY(conn.linkLost());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, conn.provider(QStringLiteral("dspItems")));
    QCOMPARE(cds.ChangeCount(), 3);
    QCOMPARE(rowsOf(cds), kChanged);

    // A standby becomes the primary; the next save finds it by itself.
    QVERIFY2(m_own->promote(), qPrintable(m_own->error()));
    QVERIFY(m_own->primary() != 0);
    conn.prepareNewWork();
    QCOMPARE(conn.connectedTo(), primary().address());
    t = conn.appServer()->queryInterface<IDataBase>();
    t->StartTransaction();
    QCOMPARE(cds.ApplyUpdates(-1), 0);
    t->Commit();
    QCOMPARE(cds.ChangeCount(), 0);
    QCOMPARE(rowsOn(primary(), m_info), kChanged);

    // The key is the cluster's: the same record again is refused.
    cds.Append();
    cds.FieldByName(QStringLiteral("id"))->setValue(4);
    cds.FieldByName(QStringLiteral("name"))->setValue(QStringLiteral("again"));
    cds.Post();
    QCOMPARE(cds.ApplyUpdates(-1), 1);
    QCOMPARE(rowsOn(primary(), m_info), kChanged);
}

void tst_ServerKill::nextRequestWaitsForTheNewPrimary()
{
    ObjectBroker broker;
    Connection conn;
    ClientDataSet cds;
    setUpConnection(conn, broker, cds);
    cds.Open();
    QCOMPARE(conn.connectedTo(), primary().address());
    QSignalSpy failingOver(&conn, &Connection::failingOver);

    // The primary dies; a standby is promoted while the request already waits.
    QVERIFY(m_own->stop(m_own->primary(), SIGKILL));
    bool promoted = false;
    std::thread manager([&] {
        QThread::msleep(600);
        promoted = m_own->promote();
    });
    cds.Close();
    try {
        cds.Open();
    } catch (const Exception &e) {
        manager.join();
        QFAIL(qPrintable(e.message()));
    }
    manager.join();
    QVERIFY2(promoted, qPrintable(m_own->error()));
    QCOMPARE(rowsOf(cds), kOriginal);
    QCOMPARE(conn.connectedTo(), primary().address());
    QCOMPARE(failingOver.size(), 2);
    QCOMPARE(failingOver.at(0).at(0).toBool(), true);
    QCOMPARE(failingOver.at(1).at(0).toBool(), false);
}

// A link asked for the primary that meets a read-only refusal is on a node
// that is the primary no more (demoted by a manager): lost, so the next work
// finds the primary through the list. A link to one named server keeps the
// refusal as the statement's error.
void tst_ServerKill::primaryTurnedReadOnlyIsALostLink()
{
    ObjectBroker broker;
    Connection conn;
    ClientDataSet cds;
    setUpConnection(conn, broker, cds);
    cds.Open();
    std::unique_ptr<ServerDatabase> named(testdb::openDatabase(m_info, QStringLiteral("named")));
    exec(named.get(), QStringLiteral("ALTER SYSTEM SET default_transaction_read_only = on"));
    exec(named.get(), QStringLiteral("SELECT pg_reload_conf()"));
    QThread::msleep(200);  // the reload reaches the other sessions

    const auto refuse = [](ServerDatabase *db) {
        QSqlQuery q(db->database());
        if (q.exec(QStringLiteral("INSERT INTO items VALUES (4, 'four')")))
            return QStringLiteral("inserted");
        const QString state = q.lastError().nativeErrorCode();
        try {
            sqlerrors::raise(db, q.lastError());
        } catch (const EDatabaseError &) {
        }
        return state;
    };
    QCOMPARE(refuse(named.get()), QStringLiteral("25006"));
    QVERIFY(!named->isLost());
    QCOMPARE(refuse(conn.database()), QStringLiteral("25006"));
    QVERIFY(conn.linkLost());
}

void tst_ServerKill::commitWhoseAnswerWasLost_data()
{
    QTest::addColumn<bool>("committed");
    QTest::addColumn<bool>("idReused");
    QTest::newRow("killed before COMMIT reached it") << false << false;
    // The transaction's log never left the primary, so the new primary
    // gives its id to a transaction of its own before the lookup.
    QTest::newRow("killed before COMMIT, its id reused") << false << true;
    QTest::newRow("committed, the answer lost") << true << false;
}

void tst_ServerKill::commitWhoseAnswerWasLost()
{
    QFETCH(bool, committed);
    QFETCH(bool, idReused);
    if (idReused) {  // the primary writes its log out only at a commit
        std::unique_ptr<ServerDatabase> admin(testdb::openDatabase(on(primary(), m_info), QStringLiteral("admin")));
        exec(admin.get(), QStringLiteral("ALTER SYSTEM SET wal_writer_delay = '10s'"));
        exec(admin.get(), QStringLiteral("SELECT pg_reload_conf()"));
    }
    ObjectBroker broker;
    Connection conn;
    ClientDataSet cds;
    setUpConnection(conn, broker, cds);
    cds.Open();
    changeThree(cds);
    IDataBase *t = conn.appServer()->queryInterface<IDataBase>();
    t->StartTransaction();
    QCOMPARE(cds.ApplyUpdates(-1), 0);
    qint64 xid = 0;
    {
        QSqlQuery id(conn.database()->database());
        QVERIFY(id.exec(QStringLiteral("SELECT txid_current()")) && id.next());
        xid = id.value(0).toLongLong();
    }

    std::thread manager;
    bool managed = false;
    const testdb::PgServer old = primary();
    conn.database()->setBeforeCommit([&] {
        if (!committed) {
            managed = m_own->stop(m_own->primary(), SIGKILL) && m_own->promote();
            if (managed && idReused) {
                std::unique_ptr<ServerDatabase> other(testdb::openDatabase(on(primary(), m_info), QStringLiteral("other")));
                for (qint64 next = 0; next < xid;) {
                    QSqlQuery q(other->database());
                    if (!q.exec(QStringLiteral("SELECT txid_current()")) || !q.next())
                        break;
                    next = q.value(0).toLongLong();
                }
            }
            return;
        }
        // The primary commits but waits for a standby that never answers,
        // while the log (the commit with it) streams to both standbys; once
        // they hold it, the primary dies before it answers.
        const testdb::DatabaseInfo admin = on(old, m_info);
        QVERIFY(testdb::holdCommitAnswers(admin));
        manager = std::thread([&, admin] {
            managed = testdb::heldCommitStreamed(admin) && m_own->stop(0, SIGKILL) && m_own->promote();
        });
    });

    bool reported = false;
    QString error;
    try {
        t->Commit();
    } catch (const EDatabaseError &e) {
        reported = true;
        error = e.message();
    }
    if (manager.joinable())
        manager.join();
    QVERIFY(managed);
    QVERIFY(m_own->primary() != 0);
    QVERIFY(!t->InTransaction());
    if (committed) {
        // Saved, said so, and the log released: nothing to apply twice.
        QVERIFY2(!reported, qPrintable(error));
        QCOMPARE(cds.ChangeCount(), 0);
    } else {
        QVERIFY(reported);
        QCOMPARE(cds.ChangeCount(), 3);
        QCOMPARE(rowsOn(primary(), m_info), kOriginal);
        conn.prepareNewWork();
        t = conn.appServer()->queryInterface<IDataBase>();
        t->StartTransaction();
        QCOMPARE(cds.ApplyUpdates(-1), 0);
        t->Commit();
        QCOMPARE(cds.ChangeCount(), 0);
    }
    QCOMPARE(rowsOn(primary(), m_info), kChanged);
}

void tst_ServerKill::hungPrimaryIsGivenUp_data()
{
    QTest::addColumn<QString>("at");
    QTest::newRow("a query outside a save") << "query";
    QTest::newRow("a statement of a save") << "apply";
    QTest::newRow("the COMMIT") << "commit";
}

void tst_ServerKill::hungPrimaryIsGivenUp()
{
    QFETCH(QString, at);
    ObjectBroker broker;
    Connection conn;
    ClientDataSet cds;
    setUpConnection(conn, broker, cds);
    conn.setAnswerTimeout(1000);
    cds.Open();
    QCOMPARE(conn.connectedTo(), primary().address());

    // The primary hangs; a manager promotes a standby a moment later.
    bool frozen = false;
    bool promoted = false;
    std::thread manager;
    const auto hang = [&] {
        frozen = m_own->freeze(m_own->primary());
        manager = std::thread([&] {
            QThread::msleep(300);
            promoted = m_own->promote();
        });
    };
    const auto managed = [&] {
        if (manager.joinable())
            manager.join();
        return frozen && promoted;
    };
    QSignalSpy failingOver(&conn, &Connection::failingOver);

    if (at == QLatin1String("query")) {
        // Given up, failed over, and run again on the new primary.
        cds.Close();
        hang();
        try {
            cds.Open();
        } catch (const Exception &e) {
            managed();
            QFAIL(qPrintable(e.message()));
        }
        QVERIFY2(managed(), qPrintable(m_own->error()));
        QCOMPARE(rowsOf(cds), kOriginal);
        QCOMPARE(conn.connectedTo(), primary().address());
        QCOMPARE(failingOver.size(), 2);
        return;
    }

    changeThree(cds);
    IDataBase *t = conn.appServer()->queryInterface<IDataBase>();
    t->StartTransaction();
    QString error;
    try {
        if (at == QLatin1String("apply")) {
            hang();
            cds.ApplyUpdates(-1);
        } else {
            QCOMPARE(cds.ApplyUpdates(-1), 0);
            conn.database()->setBeforeCommit(hang);
            t->Commit();
        }
    } catch (const EDatabaseError &e) {
        error = e.message();
    }
    QVERIFY2(managed(), qPrintable(m_own->error()));
    QVERIFY2(!error.isEmpty(), "the hung primary was not reported");
    if (at == QLatin1String("commit"))  // looked up on the new primary: never committed
        QCOMPARE(error, QStringLiteral("無法確認交易：資料庫伺服器 1 秒沒有回應"));
    QVERIFY(!t->InTransaction());
    QVERIFY(conn.linkLost());
    QCOMPARE(cds.ChangeCount(), 3);
    QCOMPARE(rowsOn(primary(), m_info), kOriginal);

    // The next save goes to the new primary, once.
    conn.prepareNewWork();
    QCOMPARE(conn.connectedTo(), primary().address());
    t = conn.appServer()->queryInterface<IDataBase>();
    t->StartTransaction();
    QCOMPARE(cds.ApplyUpdates(-1), 0);
    t->Commit();
    QCOMPARE(cds.ChangeCount(), 0);
    QCOMPARE(rowsOn(primary(), m_info), kChanged);
}

QTEST_GUILESS_MAIN(tst_ServerKill)
#include "tst_serverkill.moc"
