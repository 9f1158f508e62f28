// What --db may name: an SQLite file (a path) or a PostgreSQL database (a
// URI), the embedded default without it; a password is kept for the
// connection but never shown, and a text the register cannot use is
// refused in the user's words.
#include "register/DatabaseTarget.h"

#include "datacore/sql/Zt3RemoteServer.h"

#include "data/ObjectBroker.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class tst_DatabaseTarget : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parseReadsPathOrPostgresUrl_data();
    void parseReadsPathOrPostgresUrl();
    void refusedTargetSaysWhyWithoutPassword_data();
    void refusedTargetSaysWhyWithoutPassword();
    void emptyTargetMeansSqliteInDataDir();
    void configureSetsConnectionButKeepsBroker();
    void hostListIsOneCluster_data();
    void hostListIsOneCluster();
    void hostListConfiguresNodesAndOptions();
    void siteDefaultIsTheListedCluster();
};

void tst_DatabaseTarget::parseReadsPathOrPostgresUrl_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("shown");

    const QString here = QDir::current().absoluteFilePath(QStringLiteral("desk.sqlite"));
    QTest::newRow("absolute path") << "/tmp/reg.sqlite" << "QSQLITE" << "/tmp/reg.sqlite" << "" << 5432 << "" << ""
                                   << QDir::toNativeSeparators(QStringLiteral("/tmp/reg.sqlite"));
    QTest::newRow("relative path") << "desk.sqlite" << "QSQLITE" << here << "" << 5432 << "" << "" << QDir::toNativeSeparators(here);
    QTest::newRow("query user and password")
        << "postgresql://db.example:5433/rvx?user=desk1&password=s%3Dcret" << "QPSQL" << "rvx" << "db.example" << 5433
        << "desk1" << "s=cret" << "postgresql://desk1@db.example:5433/rvx";
    QTest::newRow("user in the authority") << "postgresql://desk2:pw@10.0.0.5/register" << "QPSQL" << "register"
                                           << "10.0.0.5" << 5432 << "desk2" << "pw" << "postgresql://desk2@10.0.0.5:5432/register";
    QTest::newRow("short scheme, no user") << "postgres://localhost/rvx3402" << "QPSQL" << "rvx3402" << "localhost" << 5432
                                           << "" << "" << "postgresql://localhost:5432/rvx3402";
    QTest::newRow("no host") << "postgresql:///rvx" << "QPSQL" << "rvx" << "" << 5432 << "" << ""
                             << "postgresql://localhost:5432/rvx";
    QTest::newRow("IPv6 address") << "postgresql://[::1]:5433/rvx" << "QPSQL" << "rvx" << "::1" << 5433 << "" << ""
                                  << "postgresql://[::1]:5433/rvx";
    QTest::newRow("new file named .db") << "/tmp/reg.db" << "QSQLITE" << "/tmp/reg.db" << "" << 5432 << "" << ""
                                        << QDir::toNativeSeparators(QStringLiteral("/tmp/reg.db"));
    QTest::newRow("existing file of any name") << "/dev/null" << "QSQLITE" << "/dev/null" << "" << 5432 << "" << ""
                                               << QDir::toNativeSeparators(QStringLiteral("/dev/null"));
}

void tst_DatabaseTarget::parseReadsPathOrPostgresUrl()
{
    QFETCH(QString, text);
    QFETCH(QString, driver);
    QFETCH(QString, database);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, shown);
    const DatabaseTarget t = DatabaseTarget::parse(text);
    QCOMPARE(t.driver, driver);
    QCOMPARE(t.databaseName, database);
    QCOMPARE(t.host, host);
    QCOMPARE(t.port, port);
    QCOMPARE(t.user, user);
    QCOMPARE(t.password, password);
    QCOMPARE(t.displayText(), shown);
    QVERIFY(!t.viaBroker);
}

void tst_DatabaseTarget::refusedTargetSaysWhyWithoutPassword_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("other scheme") << "mysql://h/db" << "資料庫位址「mysql://h/db」無法使用：只接受資料庫檔案路徑或 postgresql:// 位址";
    QTest::newRow("no database")
        << "postgresql://u:topsecret@h/" << "資料庫位址「postgresql://u@h/」無法使用：未指定資料庫名稱";
    QTest::newRow("password in the query")
        << "postgresql://h/?user=u&password=topsecret" << "資料庫位址「postgresql://h/?user=u」無法使用：未指定資料庫名稱";
    QTest::newRow("port out of range") << "postgresql://h:0/db" << "資料庫位址「postgresql://h:0/db」無法使用：連接埠號碼不正確";
    QTest::newRow("port above 65535") << "postgresql://u:topsecret@h:99999/db" << "資料庫位址「postgresql://u@h:99999/db」無法使用：連接埠號碼不正確";
    QTest::newRow("port no number") << "postgresql://[::1]:x5/db" << "資料庫位址「postgresql://[::1]:x5/db」無法使用：連接埠號碼不正確";
    const QString malformed = QStringLiteral("位址格式不正確,請用 postgresql://主機[:連接埠]/資料庫名稱");
    QTest::newRow("one slash") << "postgresql:/host/db" << "資料庫位址「postgresql:/host/db」無法使用：" + malformed;
    QTest::newRow("no colon") << "postgresql//host/db" << "資料庫位址「postgresql//host/db」無法使用：" + malformed;
    // A host list, and what libpq would take or the connection sets itself.
    QTest::newRow("empty node in a list") << "postgresql://u:topsecret@h1,,h3/db"
                                          << "資料庫位址「postgresql://u@h1,,h3/db」無法使用：" + malformed;
    QTest::newRow("bad port of the second node")
        << "postgresql://h1:5432,h2:70000/db?password=topsecret" << "資料庫位址「postgresql://h1:5432,h2:70000/db」無法使用：連接埠號碼不正確";
    QTest::newRow("port without a number") << "postgresql://h1,h2:/db" << "資料庫位址「postgresql://h1,h2:/db」無法使用：連接埠號碼不正確";
    QTest::newRow("IPv6 without its closing bracket") << "postgresql://[::1,h2/db"
                                                     << "資料庫位址「postgresql://[::1,h2/db」無法使用：" + malformed;
    QTest::newRow("a blank in a host") << "postgresql://h%201,h2/db" << "資料庫位址「postgresql://h%201,h2/db」無法使用：" + malformed;
    QTest::newRow("target set by the program")
        << "postgresql://h1,h2/db?target_session_attrs=any&password=topsecret"
        << "資料庫位址「postgresql://h1,h2/db?target_session_attrs=any」無法使用：連線設定「target_session_attrs」由程式決定,不可寫在位址中";
    QTest::newRow("host in the query") << "postgresql://h1/db?host=h9"
                                       << "資料庫位址「postgresql://h1/db?host=h9」無法使用：連線設定「host」由程式決定,不可寫在位址中";
    QTest::newRow("option without a value") << "postgresql://h1/db?sslmode"
                                            << "資料庫位址「postgresql://h1/db?sslmode」無法使用：連線設定「sslmode」格式不正確,請用 名稱=值";
    QTest::newRow("value with a semicolon")
        << "postgresql://h1/db?application_name=a%3Bhost%3Dh9"
        << "資料庫位址「postgresql://h1/db?application_name=a%3Bhost%3Dh9」無法使用：連線設定「application_name」格式不正確,請用 名稱=值";
    QTest::newRow("comma encoded in a host") << "postgresql://h%2C1,h2/db" << "資料庫位址「postgresql://h%2C1,h2/db」無法使用：" + malformed;
    QTest::newRow("no secret shown")
        << "postgresql://u:topsecret@h1,h2/db?sslpassword=topsecret&port=1"
        << "資料庫位址「postgresql://u@h1,h2/db?port=1」無法使用：連線設定「port」由程式決定,不可寫在位址中";
    QTest::newRow("a fragment") << "postgresql://h1,h2/db#x" << "資料庫位址「postgresql://h1,h2/db#x」無法使用：" + malformed;
    QTest::newRow("new file without a database's name")
        << "/tmp/no-such-folder/register" << "資料庫位址「/tmp/no-such-folder/register」無法使用：資料庫檔案不存在,新的資料庫檔案名稱須以 .sqlite 或 .db 結尾";
}

void tst_DatabaseTarget::refusedTargetSaysWhyWithoutPassword()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    try {
        DatabaseTarget::parse(text);
        QFAIL("accepted");
    } catch (const EDatabaseTarget &e) {
        QCOMPARE(e.message(), message);
        QVERIFY(!e.message().contains(QLatin1String("topsecret")));
    }
}

void tst_DatabaseTarget::emptyTargetMeansSqliteInDataDir()
{
    QStandardPaths::setTestModeEnabled(true);
    const DatabaseTarget t = DatabaseTarget::parse(QString());
    QCOMPARE(t.driver, QStringLiteral("QSQLITE"));
    QCOMPARE(t.databaseName,
             QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                 .filePath(QStringLiteral("Zantor/RVX3402/register.sqlite")));
    QStandardPaths::setTestModeEnabled(false);
}

void tst_DatabaseTarget::configureSetsConnectionButKeepsBroker()
{
    TZMIDASConnection c;
    DatabaseTarget::parse(QStringLiteral("postgresql://u@db:6000/rvx")).configure(c);
    QCOMPARE(c.DriverName(), QStringLiteral("QPSQL"));
    QCOMPARE(c.DatabaseName(), QStringLiteral("rvx"));
    QCOMPARE(c.ComputerName(), QStringLiteral("db:6000"));
    QCOMPARE(c.UserName(), QStringLiteral("u"));
    QVERIFY(!c.UseBroker());

    // An IPv6 address keeps its brackets, so the port stays its own.
    TZMIDASConnection v6;
    DatabaseTarget::parse(QStringLiteral("postgresql://[fe80::1]:6001/rvx")).configure(v6);
    QCOMPARE(v6.ComputerName(), QStringLiteral("[fe80::1]:6001"));

    // Through the broker: what the base form set up stays.
    c.setUseBroker(true);
    c.setComputerName(QString());
    DatabaseTarget brokered;
    brokered.driver = QStringLiteral("QPSQL");
    brokered.viaBroker = true;
    brokered.databaseName = QStringLiteral("shared");
    brokered.user = QStringLiteral("clerk");
    brokered.configure(c);
    QVERIFY(c.UseBroker());
    QCOMPARE(c.ComputerName(), QString());
    QCOMPARE(c.DatabaseName(), QStringLiteral("shared"));
    QCOMPARE(brokered.displayText(), QStringLiteral("postgresql://clerk@*/shared"));
}

void tst_DatabaseTarget::hostListIsOneCluster_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("nodes");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ports and a bare host")
        << "postgresql://db1:5433,db2:5434,db3/rvx3402?user=desk" << QStringList{"db1:5433", "db2:5434", "db3:5432"}
        << "rvx3402" << "desk" << "" << "" << "postgresql://desk@db1:5433,db2:5434,db3:5432/rvx3402";
    QTest::newRow("IPv6 in brackets, user and password in the authority")
        << "postgres://desk:p%40ss@[fe80::1]:6000,[::1],10.0.0.7:6001/reg"
        << QStringList{"[fe80::1]:6000", "[::1]:5432", "10.0.0.7:6001"} << "reg" << "desk" << "p@ss" << ""
        << "postgresql://desk@[fe80::1]:6000,[::1]:5432,10.0.0.7:6001/reg";
    QTest::newRow("percent-encoded names, libpq options passed on")
        << "postgresql://h%2D1,h2/r%20x?user=d%C3%A9sk&password=a%26b&sslmode=require&application_name=desk+7&connect_timeout=3"
        << QStringList{"h-1:5432", "h2:5432"} << "r x" << "désk" << "a&b"
        << "sslmode='require';application_name='desk 7';connect_timeout='3'" << "postgresql://désk@h-1:5432,h2:5432/r x";
    QTest::newRow("a quote and a backslash in an option")
        << "postgresql://h1,h2/db?application_name=it%27s%5Cx" << QStringList{"h1:5432", "h2:5432"} << "db" << "" << ""
        << "application_name='it\\'s\\\\x'" << "postgresql://h1:5432,h2:5432/db";
}

void tst_DatabaseTarget::hostListIsOneCluster()
{
    QFETCH(QString, text);
    QFETCH(QStringList, nodes);
    QFETCH(QString, database);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, options);
    QFETCH(QString, shown);
    const DatabaseTarget t = DatabaseTarget::parse(text);
    QVERIFY(t.isPostgres());
    QCOMPARE(t.nodes, nodes);
    QCOMPARE(t.databaseName, database);
    QCOMPARE(t.user, user);
    QCOMPARE(t.password, password);
    QCOMPARE(t.options, options);
    QCOMPARE(t.displayText(), shown);
    QVERIFY(!t.viaBroker);
}

void tst_DatabaseTarget::hostListConfiguresNodesAndOptions()
{
    TZMIDASConnection c;
    DatabaseTarget t = DatabaseTarget::parse(QStringLiteral("postgresql://a:1,b/rvx?user=u&sslmode=disable"));
    t.readOnly = true;
    t.configure(c);
    QVERIFY(c.UseBroker());
    QVERIFY(c.ReadOnly());
    QCOMPARE(c.ExtraOptions(), QStringLiteral("sslmode='disable'"));
    ObjectBroker *broker = c.objectBroker();
    QVERIFY(broker);
    QVERIFY(broker->LoadBalanced());
    QCOMPARE(broker->Servers().size(), 2);
    QCOMPARE(broker->Servers().at(0).address(Connection::DefaultPostgresPort), QStringLiteral("a:1"));
    QCOMPARE(broker->Servers().at(1).address(Connection::DefaultPostgresPort), QStringLiteral("b:5432"));

    // Pointed elsewhere: the same broker with the new list; one host is no list.
    DatabaseTarget::parse(QStringLiteral("postgresql://c:2,d:3,e:4/rvx")).configure(c);
    QCOMPARE(c.objectBroker(), broker);
    QCOMPARE(broker->Servers().size(), 3);
    QVERIFY(!c.ReadOnly());
    QCOMPARE(c.ExtraOptions(), QString());
    DatabaseTarget::parse(QStringLiteral("postgresql://f:5/rvx")).configure(c);
    QVERIFY(!c.UseBroker());
    QCOMPARE(c.ComputerName(), QStringLiteral("f:5"));
}

void tst_DatabaseTarget::siteDefaultIsTheListedCluster()
{
    QTemporaryDir config;
    qputenv("RVX_CONFIG_DIR", config.path().toLocal8Bit());
    const auto writeIni = [&](const QByteArray &text) {
        QFile ini(config.filePath(QStringLiteral("QVDACFG.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(text);
    };
    writeIni("[APServer]\napserver2=db1.example\napserver5=db2.example:5433\napserver30=[fe80::2]\n"
             "[TESTAPServer]\napserver1=test.example\n[RVX3402]\ndatabase=shared\nuser=desk\n");
    DatabaseTarget t = DatabaseTarget::siteDefault();
    QVERIFY(t.isPostgres());
    QVERIFY(!t.viaBroker);
    QCOMPARE(t.nodes, (QStringList{"db1.example:5432", "db2.example:5433", "[fe80::2]:5432"}));
    QCOMPARE(t.databaseName, QStringLiteral("shared"));
    QCOMPARE(t.user, QStringLiteral("desk"));
    QCOMPARE(DatabaseTarget::siteDefault(QStringLiteral("*RVX3402")).nodes, QStringList{"test.example:5432"});

    // No server listed: the embedded file, as the window without a broker.
    writeIni("[APServer]\n[RVX3402]\ndatabase=shared\n");
    QStandardPaths::setTestModeEnabled(true);
    t = DatabaseTarget::siteDefault();
    QCOMPARE(t.driver, QStringLiteral("QSQLITE"));
    QCOMPARE(t.databaseName, DatabaseTarget::defaultSqlitePath());
    QStandardPaths::setTestModeEnabled(false);
    qunsetenv("RVX_CONFIG_DIR");
}

QTEST_GUILESS_MAIN(tst_DatabaseTarget)
#include "tst_databasetarget.moc"
