// The data core's remote-server components on SQLite and PostgreSQL: the
// transaction interface is there exactly while connected to a server
// object that offers it, is asked anew at every connect (also of another
// server through the object broker), and its absence is no error.
#include "TestDatabases.h"

#include "datacore/sql/Zt3RemoteServer.h"
#include "data/sql/AppServer.h"
#include "data/ClientDataSet.h"
#include "data/DataErrors.h"
#include "data/Field.h"
#include "data/ObjectBroker.h"
#include "data/sql/ServerDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

// Both classes behave alike; the tests run on each.
std::unique_ptr<Connection> makeConnection(const QString &cls)
{
    if (cls == QLatin1String("TZRemoteServer"))
        return std::make_unique<TZRemoteServer>();
    return std::make_unique<TZMIDASConnection>();
}

IDataBase *dataBaseOf(Connection &c)
{
    if (auto *r = qobject_cast<TZRemoteServer *>(&c))
        return r->GetDataBase();
    return qobject_cast<TZMIDASConnection *>(&c)->GetDataBase();
}

void exec(ServerDatabase *db, const QString &sql)
{
    QSqlQuery q(db->database());
    if (!q.exec(sql))
        throw EDatabaseError(sql + QStringLiteral(": ") + q.lastError().text());
}

void addRows()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("cls");
    for (const QString &b : testdb::backends())
        for (const char *cls : {"TZRemoteServer", "TZMIDASConnection"})
            QTest::addRow("%s %s", qPrintable(b), cls) << b << QString::fromLatin1(cls);
}

} // namespace

class tst_Zt3RemoteServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dataBaseWhileConnected_data() { addRows(); }
    void dataBaseWhileConnected();
    void serverWithoutTheInterface_data() { addRows(); }
    void serverWithoutTheInterface();
    void reconnectThroughTheBrokerAsksTheNewServer_data();
    void reconnectThroughTheBrokerAsksTheNewServer();
};

void tst_Zt3RemoteServer::dataBaseWhileConnected()
{
    QFETCH(QString, backend);
    QFETCH(QString, cls);
    const testdb::DatabaseInfo info = testdb::createDatabase(backend, QStringLiteral("rs"));
    std::unique_ptr<Connection> conn = makeConnection(cls);
    testdb::configure(*conn, info);
    QCOMPARE(conn->metaObject()->className(), qPrintable(cls));
    QVERIFY(!dataBaseOf(*conn));  // none before the first connect

    conn->setConnected(true);
    IDataBase *first = dataBaseOf(*conn);
    QVERIFY(first);
    QCOMPARE(first, conn->appServer()->queryInterface<IDataBase>());
    // It is the transaction of the server's database.
    first->StartTransaction();
    QVERIFY(conn->database()->inTransaction());
    first->Rollback();
    QVERIFY(!first->InTransaction());

    conn->setConnected(false);
    QVERIFY(!dataBaseOf(*conn));

    // A dataset that opens connects again; the new server object is asked anew.
    {
        std::unique_ptr<ServerDatabase> setup(testdb::openDatabase(info, QStringLiteral("rs_setup")));
        exec(setup.get(), QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, name VARCHAR(20))"));
    }
    conn->addProvider(QStringLiteral("dspItems"));
    ClientDataSet ds;
    ds.setRemoteServer(conn.get());
    ds.setProviderName(QStringLiteral("dspItems"));
    ds.setCommandText(QStringLiteral("SELECT * FROM items"));
    ds.Open();
    QVERIFY(conn->Connected());
    QVERIFY(dataBaseOf(*conn));
    QCOMPARE(dataBaseOf(*conn), conn->appServer()->queryInterface<IDataBase>());
    ds.Close();
    conn->Close();
    QVERIFY(!dataBaseOf(*conn));
}

void tst_Zt3RemoteServer::serverWithoutTheInterface()
{
    QFETCH(QString, backend);
    QFETCH(QString, cls);
    const testdb::DatabaseInfo info = testdb::createDatabase(backend, QStringLiteral("rs_none"));
    {
        std::unique_ptr<ServerDatabase> setup(testdb::openDatabase(info, QStringLiteral("rs_none_setup")));
        exec(setup.get(), QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, name VARCHAR(20))"));
        exec(setup.get(), QStringLiteral("INSERT INTO items VALUES (1, 'one')"));
    }
    std::unique_ptr<Connection> conn = makeConnection(cls);
    testdb::configure(*conn, info);
    conn->setOfferDataBase(false);
    conn->addProvider(QStringLiteral("dspItems"));

    // No error, no interface, and the datasets are served as before.
    ClientDataSet ds;
    ds.setRemoteServer(conn.get());
    ds.setProviderName(QStringLiteral("dspItems"));
    ds.setCommandText(QStringLiteral("SELECT * FROM items"));
    ds.Open();
    QVERIFY(conn->Connected());
    QVERIFY(!dataBaseOf(*conn));
    QCOMPARE(ds.RecordCount(), 1);
    ds.Edit();
    ds.FieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("uno"));
    ds.Post();
    QCOMPARE(ds.ApplyUpdates(-1), 0);
    QCOMPARE(ds.ChangeCount(), 0);
}

void tst_Zt3RemoteServer::reconnectThroughTheBrokerAsksTheNewServer_data()
{
    // Only PostgreSQL has servers to choose from; SQLite is embedded.
    QTest::addColumn<QString>("cls");
    QTest::newRow("TZRemoteServer") << QStringLiteral("TZRemoteServer");
    QTest::newRow("TZMIDASConnection") << QStringLiteral("TZMIDASConnection");
}

void tst_Zt3RemoteServer::reconnectThroughTheBrokerAsksTheNewServer()
{
    QFETCH(QString, cls);
    const QList<testdb::PgServer> servers = testdb::postgresServers();
    QVERIFY(servers.size() >= 2);
    const testdb::DatabaseInfo info = testdb::createDatabase(servers.mid(0, 2), QStringLiteral("rs_broker"));
    ObjectBroker broker;
    broker.addServer(servers.at(0).address());
    broker.addServer(servers.at(1).address());
    std::unique_ptr<Connection> conn = makeConnection(cls);
    testdb::configure(*conn, info);
    conn->setComputerName(QString());
    conn->setObjectBroker(&broker);
    conn->setUseBroker(true);

    conn->Open();
    QCOMPARE(conn->connectedTo(), servers.at(0).address());
    IDataBase *first = dataBaseOf(*conn);
    QVERIFY(first);

    // The server set-up's way: disconnect, then the next connect goes
    // through the broker to the server it chooses now.
    conn->setConnected(false);
    QVERIFY(!dataBaseOf(*conn));
    broker.Servers()[0].Enabled = false;
    conn->Open();
    QCOMPARE(conn->connectedTo(), servers.at(1).address());
    IDataBase *second = dataBaseOf(*conn);
    QVERIFY(second);
    QCOMPARE(second, conn->appServer()->queryInterface<IDataBase>());
    second->StartTransaction();
    QVERIFY(conn->database()->inTransaction());  // on the database of the new server
    second->Rollback();
}

QTEST_GUILESS_MAIN(tst_Zt3RemoteServer)
#include "tst_zt3remoteserver.moc"
