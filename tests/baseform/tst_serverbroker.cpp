// The application-server set-up on real files and real components: which
// section and keys of QVDACFG.ini are read, no broker without a server, the
// broker "SOB" and its entries, and the visit of the application's forms and
// data modules (open cores and queries closed, connections re-pointed, deeper
// levels left alone, nothing reopened), then an open that really goes
// through the broker, on SQLite and on a PostgreSQL server of the test run.
#include "TestDatabases.h"

#include "baseform/ServerBroker.h"
#include "datacore/Zt3HRCore.h"
#include "datacore/Zt3HrQuery.h"
#include "datacore/sql/Zt3RemoteServer.h"
#include "platform/ApplicationComponent.h"
#include "data/DataErrors.h"
#include "data/Field.h"
#include "data/ObjectBroker.h"
#include "data/sql/ServerDatabase.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString Provider = QStringLiteral("sql");

// A form or data module of the program: a container the application owns.
class Module : public QObject, public Component {
public:
    explicit Module(Component *owner, const QString &name) : QObject(nullptr), Component(this, owner)
    {
        setName(name);
    }
    ~Module() override { Destroying(); }
};

// A folder with the site file, named to the set-up by RVX_CONFIG_DIR while
// the object lives.
struct SiteFile {
    QTemporaryDir dir;
    explicit SiteFile(const QByteArray &contents, bool write = true)
    {
        if (write) {
            QFile file(dir.filePath(QStringLiteral("QVDACFG.ini")));
            if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
                qFatal("cannot write the site file");
        }
        qputenv("RVX_CONFIG_DIR", dir.path().toLocal8Bit());
    }
    ~SiteFile() { qunsetenv("RVX_CONFIG_DIR"); }
};

void exec(ServerDatabase *db, const QString &sql)
{
    QSqlQuery q(db->database());
    if (!q.exec(sql))
        throw EDatabaseError(sql + QStringLiteral(": ") + q.lastError().text());
}

std::unique_ptr<TZMIDASConnection> connection(Component *owner, const testdb::DatabaseInfo &info)
{
    auto c = std::make_unique<TZMIDASConnection>(owner);
    testdb::configure(*c, info);
    c->addProvider(Provider);
    c->Open();
    return c;
}

std::unique_ptr<TZrCore> core(Component *owner, Connection *server)
{
    auto c = std::make_unique<TZrCore>(owner);
    c->setRemoteServer(server);
    c->setProviderName(Provider);
    c->setSQL({QStringLiteral("SELECT id, name FROM t ORDER BY id")});
    c->setActive(true);
    return c;
}

std::unique_ptr<TZrQuery> query(Component *owner, Connection *server)
{
    auto q = std::make_unique<TZrQuery>(owner);
    q->setRemoteServer(server);
    q->setProviderName(Provider);
    q->setSQL({QStringLiteral("SELECT id, name FROM t ORDER BY id")});
    q->Open();
    return q;
}

} // namespace

class tst_ServerBroker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void serverListPathFollowsConfigDir();
    void readsSectionAndKeys_data();
    void readsSectionAndKeys();
    void noServerChangesNothing_data();
    void noServerChangesNothing();
    void brokerAndTheVisit_data();
    void brokerAndTheVisit();
    void cleanup();
};

void tst_ServerBroker::cleanup()
{
    ApplicationComponent::freeComponents();
    qunsetenv("RVX_CONFIG_DIR");
}

void tst_ServerBroker::serverListPathFollowsConfigDir()
{
    qunsetenv("RVX_CONFIG_DIR");
    QCOMPARE(ServerListPath(), QStringLiteral("/etc/QVDACFG.ini"));
    qputenv("RVX_CONFIG_DIR", "");
    QCOMPARE(ServerListPath(), QStringLiteral("/etc/QVDACFG.ini"));
    qputenv("RVX_CONFIG_DIR", "/srv/site");
    QCOMPARE(ServerListPath(), QStringLiteral("/srv/site/QVDACFG.ini"));
}

void tst_ServerBroker::readsSectionAndKeys_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("servers");

    const QByteArray both = "[APServer]\r\napserver1=prod1\r\napserver2=prod2\r\n"
                            "[TESTAPServer]\r\napserver1=test1\r\n";
    QTest::newRow("asterisk first: testing") << both << QStringLiteral("*進出口") << QStringList{"test1"};
    QTest::newRow("asterisk elsewhere: production")
        << both << QStringLiteral("進*出口") << QStringList{"prod1", "prod2"};
    QTest::newRow("empty title: production") << both << QString() << QStringList{"prod1", "prod2"};
    QTest::newRow("only keys 2 and 30")
        << QByteArray("[APServer]\napserver30=last\napserver2=second\n") << QString()
        << QStringList{"second", "last"};
    QTest::newRow("keys 0, 31, leading zero never read")
        << QByteArray("[APServer]\napserver0=zero\napserver31=over\napserver05=padded\n"
                      "apserver=bare\napserver7=seven\n")
        << QString() << QStringList{"seven"};
    QTest::newRow("empty values skipped, gaps allowed")
        << QByteArray("[APServer]\napserver1=\napserver2=  \napserver4= b:5433 \n") << QString()
        << QStringList{"b:5433"};
    QTest::newRow("names in any letter case")
        << QByteArray("[apserver]\nAPSERVER3=upper\nApServer1=mixed\n") << QString() << QStringList{"mixed", "upper"};
    QTest::newRow("section missing") << QByteArray("[Other]\napserver1=x\n") << QString() << QStringList();
    QTest::newRow("other section's keys not read")
        << QByteArray("[TESTAPServer]\napserver1=test\n") << QString() << QStringList();
    QTest::newRow("empty file") << QByteArray() << QString() << QStringList();
    QTest::newRow("a value with commas is one server")
        << QByteArray("[APServer]\napserver1=a,b\n") << QString() << QStringList{"a,b"};
}

void tst_ServerBroker::readsSectionAndKeys()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, title);
    QFETCH(QStringList, servers);
    SiteFile site(file);
    QCOMPARE(ReadServerList(title), servers);
}

void tst_ServerBroker::noServerChangesNothing_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("no file") << false << QByteArray();
    QTest::newRow("no server listed") << true << QByteArray("[APServer]\napserver1=\n[TESTAPServer]\napserver1=t\n");
}

void tst_ServerBroker::noServerChangesNothing()
{
    QFETCH(bool, write);
    QFETCH(QByteArray, file);
    const testdb::DatabaseInfo info = testdb::createDatabase(QStringLiteral("QSQLITE"), QStringLiteral("nobroker"));
    SiteFile site(file, write);

    auto *form = new Module(ApplicationComponent::instance(), QStringLiteral("fmMain"));
    auto server = connection(form, info);
    exec(server->database(), QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20))"));
    auto open = core(form, server.get());
    const qsizetype owned = form->componentCount();
    const QString computerName = server->ComputerName();

    QCOMPARE(SetUpServerBroker(form, QStringLiteral("程式")), nullptr);
    QCOMPARE(form->componentCount(), owned);
    QVERIFY(!form->findComponent(QStringLiteral("SOB")));
    QVERIFY(open->Active());
    QVERIFY(server->Connected());
    QVERIFY(!server->UseBroker());
    QCOMPARE(server->objectBroker(), nullptr);
    QCOMPARE(server->ComputerName(), computerName);
}

void tst_ServerBroker::brokerAndTheVisit_data()
{
    QTest::addColumn<QString>("backend");
    for (const QString &b : testdb::backends())
        QTest::newRow(qPrintable(b)) << b;
}

// A form and a data module of the application, each with its own
// components, and a container one level deeper; the site file lists a
// server the connections did not point at (PostgreSQL: the second test
// server, whose copy of the table says so), then an unused one.
void tst_ServerBroker::brokerAndTheVisit()
{
    QFETCH(QString, backend);
    const bool postgres = backend == QLatin1String("QPSQL");
    testdb::DatabaseInfo info;
    QString listed;
    if (postgres) {
        const QList<testdb::PgServer> servers = testdb::postgresServers();
        QVERIFY(servers.size() >= 2);
        info = testdb::createDatabase(servers.mid(0, 2), QStringLiteral("broker"));
        for (int i = 0; i < 2; ++i) {
            testdb::DatabaseInfo on = info;
            on.host = servers[i].host;
            on.port = servers[i].port;
            std::unique_ptr<ServerDatabase> db(testdb::openDatabase(on, QStringLiteral("fill")));
            exec(db.get(), QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20))"));
            exec(db.get(), QStringLiteral("INSERT INTO t VALUES (1, 'server%1')").arg(i + 1));
        }
        listed = servers[1].address();
    } else {
        info = testdb::createDatabase(backend, QStringLiteral("broker"));
        listed = QStringLiteral("apserver-a");
    }
    SiteFile site("[APServer]\napserver3=" + listed.toUtf8() + "\napserver9=127.0.0.1:1\n");

    ApplicationComponent *application = ApplicationComponent::instance();
    auto *form = new Module(application, QStringLiteral("fmMain"));
    auto *dataModule = new Module(application, QStringLiteral("dmData"));

    // The form: its connection, an open core on it, an open client query.
    auto formServer = connection(form, info);
    if (!postgres) {
        exec(formServer->database(), QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20))"));
        exec(formServer->database(), QStringLiteral("INSERT INTO t VALUES (1, 'file')"));
    }
    auto formCore = core(form, formServer.get());
    auto formQuery = query(form, formServer.get());
    // The data module: a connection with its core, both before the form's turn is over.
    auto moduleServer = connection(dataModule, info);
    auto moduleCore = core(dataModule, moduleServer.get());
    auto closedCore = std::make_unique<TZrCore>(dataModule);
    // One level deeper: a container of the data module.
    auto *deeper = new Module(dataModule, QStringLiteral("panDeep"));
    auto deepServer = connection(deeper, info);
    auto deepCore = core(deeper, deepServer.get());
    auto deepQuery = query(deeper, deepServer.get());
    // A plain TZRemoteServer is none of the three kinds.
    auto remoteServer = std::make_unique<TZRemoteServer>(dataModule);
    remoteServer->setComputerName(QStringLiteral("keep"));

    ObjectBroker *broker = SetUpServerBroker(form, QStringLiteral("進出口"));

    QVERIFY(broker);
    QCOMPARE(broker->name(), QStringLiteral("SOB"));
    QCOMPARE(broker->owner(), static_cast<Component *>(form));
    QCOMPARE(form->findComponent(QStringLiteral("SOB")), broker);
    QVERIFY(broker->LoadBalanced());
    QCOMPARE(broker->Servers().size(), 2);
    QCOMPARE(broker->Servers()[0].ComputerName, listed);
    QCOMPARE(broker->Servers()[1].ComputerName, QStringLiteral("127.0.0.1:1"));
    for (const BrokerServer &s : broker->Servers()) {
        QVERIFY(s.Enabled);
        QCOMPARE(s.Port, 211);
    }

    // Rule 1, 2 and 3 on the form and on the data module.
    QVERIFY(!formCore->Active());
    QVERIFY(!formQuery->Active());
    QVERIFY(!moduleCore->Active());
    QVERIFY(!closedCore->Active());
    for (TZMIDASConnection *c : {formServer.get(), moduleServer.get()}) {
        QVERIFY(!c->Connected());
        QCOMPARE(c->objectBroker(), broker);
        QVERIFY(c->UseBroker());
        QCOMPARE(c->ComputerName(), QString());
    }
    // The deeper level and other kinds of component: as they were.
    QVERIFY(deepCore->Active());
    QVERIFY(deepQuery->Active());
    QVERIFY(deepServer->Connected());
    QVERIFY(!deepServer->UseBroker());
    QCOMPARE(deepServer->objectBroker(), nullptr);
    QCOMPARE(remoteServer->ComputerName(), QStringLiteral("keep"));
    QCOMPARE(remoteServer->objectBroker(), nullptr);

    // Nothing reopens by itself.
    QCoreApplication::processEvents();
    QVERIFY(!formCore->Active());
    QVERIFY(!formQuery->Active());
    QVERIFY(!formServer->Connected());

    // The next open goes through the broker: on PostgreSQL to the listed
    // server (the broker tries the unusable second entry too, when it is
    // picked, and moves on); SQLite is embedded and opens its file.
    for (int attempt = 0; attempt < 8; ++attempt) {
        formCore->setActive(true);
        QVERIFY(formCore->Active());
        QVERIFY(formServer->Connected());
        const QString name = formCore->dataSet()->FieldByName(QStringLiteral("name"))->asString();
        if (postgres) {
            QCOMPARE(formServer->connectedTo(), listed);
            QCOMPARE(name, QStringLiteral("server2"));
        } else {
            QCOMPARE(name, QStringLiteral("file"));
        }
        formCore->setActive(false);
        formServer->Close();
    }
}

QTEST_GUILESS_MAIN(tst_ServerBroker)
#include "tst_serverbroker.moc"
