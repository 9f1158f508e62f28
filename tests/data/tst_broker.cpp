// ObjectBroker: how it picks among its servers, fails over, and names the
// servers it tried; and a Connection that connects through it to the
// PostgreSQL test servers, as to the nodes of one cluster: one libpq
// connection over the enabled entries. A broker's servers are database
// servers, so the connects run on PostgreSQL only (SQLite has none).
#include "TestDatabases.h"

#include "data/sql/Connection.h"
#include "data/DataErrors.h"
#include "data/ObjectBroker.h"
#include "data/sql/ServerDatabase.h"

#include <QSet>
#include <QSqlQuery>
#include <QTest>

namespace {

// Nothing listens on port 1 of a loopback address: connects are refused.
QString downAddress(const QString &host)
{
    return host + QStringLiteral(":1");
}

// The server a connection really reached, as the server itself says.
QString serverSide(Connection &conn)
{
    QSqlQuery q(conn.database()->database());
    if (!q.exec(QStringLiteral("SELECT host(inet_server_addr()), inet_server_port()")) || !q.next())
        return QString();
    return q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
}

} // namespace

class tst_Broker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void entryAddressParsesHostPortOrRefuses_data();
    void entryAddressParsesHostPortOrRefuses();
    void withoutLoadBalancingPicksTheFirstUsable();
    void loadBalancedPicksAmongUsableOnly();
    void failoverThroughAttempts();
    void everyConnectLandsOnALiveServer();
    void allDownNamesEveryServerTried();
    void withoutLoadBalancingConnectsInListOrder();
    void bareHostIsOnPostgresPort();
    void destroyedBrokerIsForgotten();
};

void tst_Broker::entryAddressParsesHostPortOrRefuses_data()
{
    QTest::addColumn<QString>("computerName");
    QTest::addColumn<int>("port");  // the entry's Port
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("expectedPort");  // 0: malformed
    QTest::newRow("host, default port") << "127.0.0.2" << BrokerServer::DefaultPort << "127.0.0.2" << 211;
    QTest::newRow("host, own port") << "db1" << 5433 << "db1" << 5433;
    QTest::newRow("host:port overrides Port") << "db1:6000" << 5433 << "db1" << 6000;
    QTest::newRow("blanks around") << " db1:6000 " << 211 << "db1" << 6000;
    QTest::newRow("bare IPv6") << "::1" << 5433 << "::1" << 5433;
    QTest::newRow("bracketed IPv6 with port") << "[::1]:6000" << 211 << "::1" << 6000;
    QTest::newRow("empty") << "" << 211 << "" << 0;
    QTest::newRow("no host") << ":5432" << 211 << "" << 0;
    QTest::newRow("no port after colon") << "db1:" << 211 << "" << 0;
    QTest::newRow("port 0") << "db1:0" << 211 << "" << 0;
    QTest::newRow("port too big") << "db1:65536" << 211 << "" << 0;
    QTest::newRow("port not a number") << "db1:54x" << 211 << "" << 0;
    QTest::newRow("signed port") << "db1:+54" << 211 << "" << 0;
    QTest::newRow("unclosed bracket") << "[::1:5432" << 211 << "" << 0;
    QTest::newRow("entry port out of range") << "db1" << 0 << "" << 0;
}

void tst_Broker::entryAddressParsesHostPortOrRefuses()
{
    QFETCH(QString, computerName);
    QFETCH(int, port);
    QFETCH(QString, host);
    QFETCH(int, expectedPort);
    BrokerServer s;
    s.ComputerName = computerName;
    s.Port = port;
    if (expectedPort == 0) {
        try {
            (void)s.host();
            (void)s.port();
            QFAIL("a malformed entry was accepted");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.message().contains(computerName), qPrintable(e.message()));
        }
        QCOMPARE(s.address(), computerName);  // named as it stands
        return;
    }
    QCOMPARE(s.host(), host);
    QCOMPARE(s.port(), expectedPort);
}

void tst_Broker::withoutLoadBalancingPicksTheFirstUsable()
{
    ObjectBroker broker;
    QVERIFY(!broker.LoadBalanced());
    broker.addServer(QStringLiteral("a")).Enabled = false;
    broker.addServer(QStringLiteral("b"));
    broker.addServer(QStringLiteral("c"));
    QCOMPARE(broker.Servers().at(1).Port, 211);
    QCOMPARE(broker.nextServer()->ComputerName, QStringLiteral("b"));
    QCOMPARE(broker.nextServer()->ComputerName, QStringLiteral("b"));  // a success does not move on
    broker.setConnectStatus(*broker.nextServer(), false);
    QCOMPARE(broker.nextServer()->ComputerName, QStringLiteral("c"));
    broker.setConnectStatus(*broker.nextServer(), false);
    QVERIFY(!broker.nextServer());
    broker.clearFailed();
    QCOMPARE(broker.nextServer()->ComputerName, QStringLiteral("b"));
}

void tst_Broker::loadBalancedPicksAmongUsableOnly()
{
    ObjectBroker broker;
    broker.setLoadBalanced(true);
    for (const char *name : {"a", "b", "c", "d", "e"})
        broker.addServer(QString::fromLatin1(name));
    broker.Servers()[1].Enabled = false;
    broker.Servers()[3].HasFailed = true;
    QMap<QString, int> picks;
    for (int i = 0; i < 600; ++i)
        ++picks[broker.nextServer()->ComputerName];
    // Only a, c and e, and each of them (600 draws of three: missing one is
    // as likely as 3 * (2/3)^600).
    QCOMPARE(picks.keys(), (QStringList{"a", "c", "e"}));
}

void tst_Broker::failoverThroughAttempts()
{
    ObjectBroker broker;
    broker.setLoadBalanced(true);
    broker.addServer(QStringLiteral("a"));
    broker.addServer(QStringLiteral("b"));
    broker.addServer(QStringLiteral("c"));
    broker.addServer(QStringLiteral("off")).Enabled = false;
    // Only c answers; wherever the broker starts it ends there, having
    // tried each of the others at most once.
    for (int round = 0; round < 20; ++round) {
        QStringList tried;
        broker.connectThrough([&](const BrokerServer &s) {
            tried << s.ComputerName;
            if (s.ComputerName != QLatin1String("c"))
                throw EDatabaseError(QStringLiteral("down"));
        });
        QCOMPARE(tried.last(), QStringLiteral("c"));
        QCOMPARE(QSet<QString>(tried.begin(), tried.end()).size(), tried.size());
        QVERIFY(!tried.contains(QStringLiteral("off")));
        QVERIFY(!broker.Servers().at(2).HasFailed);
    }
    // The failed ones stay failed while another server answers.
    QVERIFY(broker.Servers().at(0).HasFailed && broker.Servers().at(1).HasFailed);

    // c goes down too: a and b, failed on earlier connects, get one more
    // try, and the error names all three.
    QStringList tried;
    try {
        broker.connectThrough([&](const BrokerServer &s) {
            tried << s.ComputerName;
            throw EDatabaseError(QStringLiteral("down"));
        });
        QFAIL("connected with every server down");
    } catch (const EDatabaseError &e) {
        const QString firstLine = e.message().section(QLatin1Char('\n'), 0, 0);
        for (const char *name : {"a:211", "b:211", "c:211"})
            QVERIFY2(firstLine.contains(QLatin1String(name)), qPrintable(firstLine));
    }
    QCOMPARE(tried.size(), 3);
    // a failed before and is back: the connect that runs out finds it.
    for (int round = 0; round < 10; ++round) {
        broker.clearFailed();
        broker.connectThrough([](const BrokerServer &s) {
            if (s.ComputerName != QLatin1String("c"))
                throw EDatabaseError(QStringLiteral("down"));
        });  // a and b failed, c answers
        QString landed;
        broker.connectThrough([&](const BrokerServer &s) {
            if (s.ComputerName != QLatin1String("a"))
                throw EDatabaseError(QStringLiteral("down"));
            landed = s.ComputerName;
        });
        QCOMPARE(landed, QStringLiteral("a"));
    }

    // An abort is not a failed server: it passes through untouched.
    broker.clearFailed();
    QVERIFY_THROWS_EXCEPTION(EAbort, broker.connectThrough([](const BrokerServer &) { ::Abort(); }));
    QVERIFY(!broker.Servers().at(0).HasFailed && !broker.Servers().at(1).HasFailed
            && !broker.Servers().at(2).HasFailed);

    // No enabled server at all.
    ObjectBroker empty;
    empty.addServer(QStringLiteral("off")).Enabled = false;
    try {
        empty.connectThrough([](const BrokerServer &) {});
        QFAIL("connected without a server");
    } catch (const EDatabaseError &e) {
        QVERIFY(e.message().startsWith(QStringLiteral("無法連線到任何伺服器：")));
    }
}

void tst_Broker::everyConnectLandsOnALiveServer()
{
    // Which node a connect lands on; the test servers are independent, each
    // with an empty database of the name, so only the landing place counts.
    const QList<testdb::PgServer> servers = testdb::postgresServers();
    QVERIFY(servers.size() >= 2);
    const testdb::DatabaseInfo info = testdb::createDatabase(servers.mid(0, 2), QStringLiteral("broker_live"));
    ObjectBroker broker;
    broker.setLoadBalanced(true);
    // The first as host and Port, the second as "host:port", the third down.
    BrokerServer &first = broker.addServer(servers[0].host);
    first.Port = servers[0].port;
    broker.addServer(servers[1].address());
    broker.addServer(downAddress(servers.size() > 2 ? servers[2].host : QStringLiteral("127.0.0.3")));

    Connection conn;
    testdb::configure(conn, info);
    conn.setComputerName(QString());
    conn.setObjectBroker(&broker);
    conn.setUseBroker(true);
    const QSet<QString> live{servers[0].address(), servers[1].address()};
    for (const bool readOnly : {false, true}) {
        conn.setReadOnly(readOnly);
        QSet<QString> reached;
        for (int i = 0; i < 40; ++i) {
            conn.Open();
            const QString landed = conn.connectedTo();
            QVERIFY2(live.contains(landed), qPrintable(landed));
            QCOMPARE(serverSide(conn), landed);
            reached.insert(landed);
            conn.Close();
        }
        // What may write goes to the first read-write node of the list, load
        // balanced or not; what only reads is spread.
        QCOMPARE(reached, readOnly ? live : QSet<QString>{servers[0].address()});
    }
    // libpq passes over a node that is down at every connect: no marks.
    for (const BrokerServer &s : broker.Servers())
        QVERIFY(!s.HasFailed);
}

void tst_Broker::allDownNamesEveryServerTried()
{
    const testdb::PgLogin login = testdb::postgresLogin();
    ObjectBroker broker;
    broker.setLoadBalanced(true);
    const QStringList down{downAddress(QStringLiteral("127.0.0.1")), downAddress(QStringLiteral("127.0.0.2")),
                           downAddress(QStringLiteral("127.0.0.3"))};
    for (const QString &address : down)
        broker.addServer(address);
    Connection conn;
    conn.setDriverName(QStringLiteral("QPSQL"));
    conn.setDatabaseName(QStringLiteral("postgres"));
    conn.setUserName(login.user);
    conn.setPassword(login.password);
    conn.setObjectBroker(&broker);
    conn.setUseBroker(true);
    for (int attempt = 0; attempt < 2; ++attempt) {  // the second tries all three again
        try {
            conn.Open();
            QFAIL("connected with every server down");
        } catch (const EDatabaseError &e) {
            const QString firstLine = e.message().section(QLatin1Char('\n'), 0, 0);
            QVERIFY2(firstLine.startsWith(QStringLiteral("無法連線到任何伺服器：")), qPrintable(firstLine));
            for (const QString &address : down)
                QVERIFY2(firstLine.contains(address), qPrintable(firstLine));
            QVERIFY2(!e.message().contains(login.password), "the password is shown in the error");
        }
        QVERIFY(!conn.Connected());
        for (const BrokerServer &s : broker.Servers())
            QVERIFY(!s.HasFailed);
    }
}

void tst_Broker::withoutLoadBalancingConnectsInListOrder()
{
    const QList<testdb::PgServer> servers = testdb::postgresServers();
    QVERIFY(servers.size() >= 2);
    const testdb::DatabaseInfo info = testdb::createDatabase(servers.mid(0, 2), QStringLiteral("broker_order"));
    ObjectBroker broker;
    broker.addServer(downAddress(servers[0].host));
    broker.addServer(servers[1].address());
    broker.addServer(servers[0].address());
    Connection conn;
    testdb::configure(conn, info);
    conn.setObjectBroker(&broker);
    conn.setUseBroker(true);
    for (const bool readOnly : {false, true}) {
        conn.setReadOnly(readOnly);
        for (int i = 0; i < 5; ++i) {
            conn.Open();
            QCOMPARE(conn.connectedTo(), servers[1].address());
            conn.Close();
        }
    }
    // A disabled node is not in the list.
    broker.Servers()[1].Enabled = false;
    conn.Open();
    QCOMPARE(conn.connectedTo(), servers[0].address());
    conn.Close();
}

void tst_Broker::bareHostIsOnPostgresPort()
{
    ObjectBroker broker;
    broker.addServer(QStringLiteral("db1"));
    broker.addServer(QStringLiteral("db2:6000"));
    BrokerServer &bare = broker.Servers()[0];
    const BrokerServer &given = broker.Servers()[1];
    QCOMPARE(bare.port(Connection::DefaultPostgresPort), 5432);
    QCOMPARE(bare.address(Connection::DefaultPostgresPort), QStringLiteral("db1:5432"));
    QCOMPARE(bare.port(), BrokerServer::DefaultPort);  // a server that is not a PostgreSQL node
    QCOMPARE(given.port(Connection::DefaultPostgresPort), 6000);
    bare.Port = 7000;
    QCOMPARE(bare.port(Connection::DefaultPostgresPort), 7000);
}

void tst_Broker::destroyedBrokerIsForgotten()
{
    Connection conn;
    conn.setDriverName(QStringLiteral("QPSQL"));
    conn.setUseBroker(true);
    {
        ObjectBroker broker;
        conn.setObjectBroker(&broker);
        QCOMPARE(conn.objectBroker(), &broker);
        QCOMPARE(conn.property("ObjectBroker").value<ObjectBroker *>(), &broker);
    }
    QVERIFY(!conn.objectBroker());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, conn.Open());
}

QTEST_GUILESS_MAIN(tst_Broker)
#include "tst_broker.moc"
