// What --db may name: an SQLite file (a path) or a PostgreSQL database (a
// URI), the embedded default without it; a password is kept for the
// connection but never shown, and a text the register cannot use is
// refused in the user's words.
#include "register/DatabaseTarget.h"

#include "datacore/sql/Zt3RemoteServer.h"

#include <QDir>
#include <QStandardPaths>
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

QTEST_GUILESS_MAIN(tst_DatabaseTarget)
#include "tst_databasetarget.moc"
