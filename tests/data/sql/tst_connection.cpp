// Connection: its connect and disconnect steps as a subclass hooks them,
// the optional transaction interface of the server object (offered or
// configured off), providers by name, and connect failures. On SQLite and
// on PostgreSQL.
#include "TestDatabases.h"

#include "data/sql/AppServer.h"
#include "data/ClientDataSet.h"
#include "data/Field.h"
#include "data/sql/Connection.h"
#include "data/DataErrors.h"
#include "data/IDataBase.h"
#include "data/Provider.h"
#include "data/sql/ServerDatabase.h"

#include <QDir>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What a data-core connection does: asks the server object for IDataBase
// after the base connect step and drops it after the base disconnect step.
class HookedConnection : public Connection {
public:
    using Connection::Connection;
    ~HookedConnection() override { Close(); }

    IDataBase *DataBase = nullptr;
    QStringList steps;

protected:
    void DoConnect() override
    {
        Connection::DoConnect();
        DataBase = appServer()->queryInterface<IDataBase>();
        steps << QStringLiteral("connect");
    }
    void DoDisconnect() override
    {
        Connection::DoDisconnect();
        DataBase = nullptr;
        steps << QStringLiteral("disconnect");
    }
};

// A step that fails after the base step (a subclass that refuses the server).
class RefusingConnection : public Connection {
public:
    using Connection::Connection;

protected:
    void DoConnect() override
    {
        Connection::DoConnect();
        throw EDatabaseError(QStringLiteral("refused"));
    }
};

int countRows(ServerDatabase *db, const QString &table)
{
    QSqlQuery q(db->database());
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// Set-up statements: a failure ends the test at once.
void exec(ServerDatabase *db, const QString &sql)
{
    QSqlQuery q(db->database());
    if (!q.exec(sql))
        throw EDatabaseError(sql + QStringLiteral(": ") + q.lastError().text());
}

} // namespace

class tst_Connection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void connectAndDisconnectSteps_data();
    void connectAndDisconnectSteps();
    void connectedAsLoadedWaitsForTheOtherSettings();
    void offeredDataBaseInterfaceRunsTransactions_data();
    void offeredDataBaseInterfaceRunsTransactions();
    void closeRollsBackAnOpenTransaction_data();
    void closeRollsBackAnOpenTransaction();
    void providersByName_data();
    void providersByName();
    void closeUnderADatasetStillFetching_data();
    void closeUnderADatasetStillFetching();
    void failedConnectLeavesNothing_data();
    void failedConnectLeavesNothing();
    void failedSubclassStepLeavesNothing();
    void loginTellsWhatTheServerWanted_data();
    void loginTellsWhatTheServerWanted();
    void invalidSettingsFailOpenNamingTheFault_data();
    void invalidSettingsFailOpenNamingTheFault();
};

static void backendRows()
{
    QTest::addColumn<QString>("backend");
    for (const QString &b : testdb::backends())
        QTest::newRow(qPrintable(b)) << b;
}

void tst_Connection::connectAndDisconnectSteps_data()
{
    backendRows();
}

void tst_Connection::connectAndDisconnectSteps()
{
    QFETCH(QString, backend);
    const testdb::DatabaseInfo info = testdb::createDatabase(backend, QStringLiteral("steps"));
    HookedConnection conn;
    testdb::configure(conn, info);
    QSignalSpy after(&conn, &Connection::afterConnect);
    QSignalSpy before(&conn, &Connection::beforeDisconnect);

    QVERIFY(!conn.Connected());
    QVERIFY(!conn.appServer());
    QVERIFY(!conn.database());

    conn.setConnected(true);
    QVERIFY(conn.Connected());
    QVERIFY(conn.appServer());
    QVERIFY(conn.database() && conn.database()->database().isOpen());
    QVERIFY(conn.DataBase);
    QCOMPARE(conn.steps, QStringList{QStringLiteral("connect")});
    QCOMPARE(after.count(), 1);
    QCOMPARE(conn.database()->driverName(), backend);
    if (backend == QLatin1String("QPSQL"))
        QCOMPARE(conn.connectedTo(), info.host + QLatin1Char(':') + QString::number(info.port));
    else
        QCOMPARE(conn.connectedTo(), info.databaseName);

    conn.Open();  // connected already: no second step
    QCOMPARE(conn.steps.size(), 1);

    const QString firstLink = conn.database()->connectionName();
    conn.setConnected(false);
    QVERIFY(!conn.Connected());
    QVERIFY(!conn.appServer());
    QVERIFY(!conn.DataBase);
    QCOMPARE(before.count(), 1);
    QCOMPARE(conn.steps, (QStringList{QStringLiteral("connect"), QStringLiteral("disconnect")}));
    QVERIFY(!QSqlDatabase::contains(firstLink));  // the Qt connection is gone with it
    conn.Close();
    QCOMPARE(conn.steps.size(), 2);

    // A reconnect asks the new server object anew.
    conn.Open();
    QVERIFY(conn.DataBase);
    QVERIFY(conn.database()->connectionName() != firstLink);
    QCOMPARE(conn.steps.size(), 3);
}

void tst_Connection::connectedAsLoadedWaitsForTheOtherSettings()
{
    const testdb::DatabaseInfo info = testdb::createDatabase(QStringLiteral("QSQLITE"), QStringLiteral("loaded"));
    HookedConnection conn;
    conn.beginLoading();
    conn.setProperty("Connected", true);  // a form definition sets it before the file name
    QVERIFY(!conn.Connected());
    conn.setProperty("DatabaseName", info.databaseName);
    conn.finishLoading();
    QVERIFY(conn.Connected());
    QCOMPARE(conn.steps, QStringList{QStringLiteral("connect")});
}

void tst_Connection::offeredDataBaseInterfaceRunsTransactions_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("offered");
    for (const QString &b : testdb::backends()) {
        QTest::addRow("%s offered", qPrintable(b)) << b << true;
        QTest::addRow("%s configured off", qPrintable(b)) << b << false;
    }
}

void tst_Connection::offeredDataBaseInterfaceRunsTransactions()
{
    QFETCH(QString, backend);
    QFETCH(bool, offered);
    const testdb::DatabaseInfo info = testdb::createDatabase(backend, QStringLiteral("idatabase"));
    HookedConnection conn;
    testdb::configure(conn, info);
    conn.setOfferDataBase(offered);
    conn.addProvider(QStringLiteral("dspItems"));
    QVERIFY(!conn.DataBase);  // none before any connect
    conn.Open();
    ServerDatabase *db = conn.database();
    exec(db, QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, name VARCHAR(20))"));

    // The server works without the interface too: its providers serve.
    Provider *p = conn.provider(QStringLiteral("dspItems"));
    QVERIFY(p);

    if (!offered) {
        QVERIFY(!conn.DataBase);
        QVERIFY(!conn.appServer()->queryInterface<IDataBase>());
        return;
    }
    IDataBase *t = conn.DataBase;
    QVERIFY(t);
    QCOMPARE(conn.appServer()->queryInterface<IDataBase>(), t);
    QVERIFY(!conn.appServer()->QueryInterface("{00000000-0000-0000-0000-000000000000}"));

    QSignalSpy ended(db, &ServerDatabase::transactionEnded);
    QVERIFY(!t->InTransaction());
    t->StartTransaction();
    QVERIFY(t->InTransaction());
    QVERIFY(db->inTransaction());
    exec(db, QStringLiteral("INSERT INTO items VALUES (1, 'rolled back')"));
    t->Rollback();
    QVERIFY(!t->InTransaction());
    QCOMPARE(countRows(db, QStringLiteral("items")), 0);

    t->StartTransaction();
    exec(db, QStringLiteral("INSERT INTO items VALUES (2, 'kept')"));
    t->Commit();
    QCOMPARE(countRows(db, QStringLiteral("items")), 1);
    QCOMPARE(ended.count(), 2);
    QCOMPARE(ended.at(0).at(0).toBool(), false);
    QCOMPARE(ended.at(1).at(0).toBool(), true);

    // The interface's own errors are raised, not swallowed.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, t->Commit());
    t->StartTransaction();
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, t->StartTransaction());
    t->Rollback();
}

void tst_Connection::closeRollsBackAnOpenTransaction_data()
{
    backendRows();
}

void tst_Connection::closeRollsBackAnOpenTransaction()
{
    QFETCH(QString, backend);
    const testdb::DatabaseInfo info = testdb::createDatabase(backend, QStringLiteral("close"));
    Connection conn;
    testdb::configure(conn, info);
    conn.Open();
    exec(conn.database(), QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY)"));
    IDataBase *t = conn.appServer()->queryInterface<IDataBase>();
    t->StartTransaction();
    exec(conn.database(), QStringLiteral("INSERT INTO items VALUES (1)"));
    QSignalSpy ended(conn.database(), &ServerDatabase::transactionEnded);
    conn.Close();
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.at(0).at(0).toBool(), false);  // datasets keep their changes

    std::unique_ptr<ServerDatabase> other(testdb::openDatabase(info, QStringLiteral("close_check")));
    QCOMPARE(countRows(other.get(), QStringLiteral("items")), 0);
}

void tst_Connection::providersByName_data()
{
    backendRows();
}

void tst_Connection::providersByName()
{
    QFETCH(QString, backend);
    const testdb::DatabaseInfo info = testdb::createDatabase(backend, QStringLiteral("providers"));
    {
        std::unique_ptr<ServerDatabase> setup(testdb::openDatabase(info, QStringLiteral("providers_setup")));
        exec(setup.get(), QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, name VARCHAR(20))"));
        exec(setup.get(), QStringLiteral("INSERT INTO items VALUES (1, 'a'), (2, 'b')"));
    }
    Connection conn;
    testdb::configure(conn, info);
    conn.addProvider(QStringLiteral("dspItems"));
    conn.addProvider(QStringLiteral("dspOther"));
    QCOMPARE(conn.providerNames(), (QStringList{QStringLiteral("dspItems"), QStringLiteral("dspOther")}));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, conn.addProvider(QStringLiteral("DSPITEMS")));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, conn.addProvider(QString()));

    // The lookup connects when not connected.
    Provider *items = conn.provider(QStringLiteral("dspItems"));
    QVERIFY(conn.Connected());
    QVERIFY(items);
    QCOMPARE(conn.provider(QStringLiteral("DSPitems")), items);  // letter case does not matter
    Provider *other = conn.provider(QStringLiteral("dspOther"));
    QVERIFY(other && other != items);

    // It serves the connection's database.
    items->DataRequest(QVariantList{DataRequestSqlText, DataRequestSqlText2,
                                    QStringLiteral("SELECT id, name FROM items ORDER BY id\r\n")});
    std::unique_ptr<ProviderCursor> cursor = items->openCursor(Params());
    QList<QVariant> rows;
    QCOMPARE(cursor->fetch(-1, rows), 2);
    QCOMPARE(rows.at(3).toString(), QStringLiteral("b"));

    // A name the server does not serve is a clear error that names it.
    try {
        conn.provider(QStringLiteral("dspMissing"));
        QFAIL("an unknown provider name was accepted");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("「dspMissing」")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("dspItems")), qPrintable(e.message()));
    }
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, conn.provider(QString()));

    // A provider registered while connected is served at once; after a
    // reconnect every name is served by a provider of the new server object.
    conn.addProvider(QStringLiteral("dspLate"));
    QVERIFY(conn.provider(QStringLiteral("dspLate")));
    conn.Close();
    QVERIFY(conn.provider(QStringLiteral("dspLate")));
    QCOMPARE(conn.appServer()->providerNames().size(), 3);
}

void tst_Connection::closeUnderADatasetStillFetching_data()
{
    backendRows();
}

// The server object and its database go at disconnect, under a dataset
// that still reads its cursor: the next fetch is an error, not a crash, and
// the dataset keeps what it has; after a reconnect it opens again.
void tst_Connection::closeUnderADatasetStillFetching()
{
    QFETCH(QString, backend);
    const testdb::DatabaseInfo info = testdb::createDatabase(backend, QStringLiteral("fetching"));
    Connection conn;
    testdb::configure(conn, info);
    conn.addProvider(QStringLiteral("dspItems"));
    conn.Open();
    exec(conn.database(), QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY)"));
    exec(conn.database(), QStringLiteral("INSERT INTO items VALUES (1), (2), (3), (4)"));

    ClientDataSet cds;
    cds.setRemoteServer(&conn);
    cds.setProviderName(QStringLiteral("dspItems"));
    cds.setCommandText(QStringLiteral("SELECT id FROM items ORDER BY id"));
    cds.setPacketRecords(2);
    cds.Open();
    QCOMPARE(cds.RecordCount(), 2);
    QVERIFY(!cds.AllFetched());

    conn.Close();
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, cds.GetNextPacket());
    QCOMPARE(cds.FieldByName(QStringLiteral("id"))->value().toInt(), 1);
    cds.Close();

    cds.setPacketRecords(-1);
    cds.Open();  // connects again
    QVERIFY(conn.Connected());
    QCOMPARE(cds.RecordCount(), 4);
}

void tst_Connection::failedConnectLeavesNothing_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("mustName");  // in the error text
    QTest::newRow("QSQLITE file in a missing folder") << QStringLiteral("QSQLITE") << QStringLiteral("missing");
    QTest::newRow("QPSQL wrong password") << QStringLiteral("QPSQL") << QStringLiteral("127.0.0.1");
    QTest::newRow("QPSQL no such database") << QStringLiteral("QPSQL") << QStringLiteral("no_such_db");
}

void tst_Connection::failedConnectLeavesNothing()
{
    QFETCH(QString, backend);
    QFETCH(QString, mustName);
    HookedConnection conn;
    const QString wrongPassword = QStringLiteral("not-the-password-8271");
    if (backend == QLatin1String("QSQLITE")) {
        conn.setDatabaseName(QDir::tempPath() + QStringLiteral("/missing-folder-rvx/none/x.sqlite"));
    } else {
        testdb::DatabaseInfo info = testdb::createDatabase(backend, QStringLiteral("failed"));
        if (mustName == QLatin1String("no_such_db"))
            info.databaseName = mustName;
        else
            info.password = wrongPassword;
        testdb::configure(conn, info);
    }
    const QStringList before = QSqlDatabase::connectionNames();
    try {
        conn.Open();
        QFAIL("the connect succeeded");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.message().contains(mustName), qPrintable(e.message()));
        QVERIFY2(!e.message().contains(wrongPassword), "the password is shown in the error");
    }
    QVERIFY(!conn.Connected());
    QVERIFY(!conn.appServer());
    QVERIFY(conn.steps.isEmpty());
    QCOMPARE(QSqlDatabase::connectionNames(), before);
}

// The password from the connection, libpq's password file or PGPASSWORD;
// a connect the server refused at the login says whether a password was
// missing or refused, anything else is no login question. Once connected,
// Qt keeps no copy of the password.
void tst_Connection::loginTellsWhatTheServerWanted_data()
{
    QTest::addColumn<QString>("given");      // the connection's password: "right", "wrong", ""
    QTest::addColumn<QString>("source");     // libpq's own: "file", "environment", ""
    QTest::addColumn<bool>("missingDatabase");
    QTest::addColumn<int>("outcome");        // 0 connected, 1 missing, 2 refused, 3 another failure
    QTest::newRow("given") << "right" << "" << false << 0;
    QTest::newRow("password file") << "" << "file" << false << 0;
    QTest::newRow("PGPASSWORD") << "" << "environment" << false << 0;
    QTest::newRow("none anywhere") << "" << "" << false << 1;
    QTest::newRow("wrong") << "wrong" << "" << false << 2;
    QTest::newRow("wrong over the right file") << "wrong" << "file" << false << 2;
    QTest::newRow("no such database") << "right" << "" << true << 3;
}

void tst_Connection::loginTellsWhatTheServerWanted()
{
    QFETCH(QString, given);
    QFETCH(QString, source);
    QFETCH(bool, missingDatabase);
    QFETCH(int, outcome);
    testdb::DatabaseInfo info = testdb::createDatabase(QStringLiteral("QPSQL"), QStringLiteral("login"));
    const QString right = info.password;
    QTemporaryDir dir;
    const QString passfile = dir.filePath(QStringLiteral("pgpass"));
    {
        QFile file(passfile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (source == QLatin1String("file"))
            file.write(QStringLiteral("*:*:*:%1:%2\n").arg(info.user, right).toUtf8());
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    qputenv("PGPASSFILE", passfile.toLocal8Bit());
    if (source == QLatin1String("environment"))
        qputenv("PGPASSWORD", right.toUtf8());
    else
        qunsetenv("PGPASSWORD");
    const auto restore = qScopeGuard([] {
        qunsetenv("PGPASSFILE");
        qunsetenv("PGPASSWORD");
    });
    info.password = given == QLatin1String("right") ? right : given == QLatin1String("wrong") ? QStringLiteral("wrong-8271") : QString();
    if (missingDatabase)
        info.databaseName = QStringLiteral("no_such_db_8271");
    Connection conn;
    testdb::configure(conn, info);
    int got = 0;
    try {
        conn.Open();
        QVERIFY(conn.database()->database().password().isEmpty());
    } catch (const ELoginRequired &e) {
        got = e.reason() == ELoginRequired::Reason::PasswordMissing ? 1 : 2;
        QVERIFY2(e.message().contains(info.user) && e.message().contains(info.databaseName), qPrintable(e.message()));
        QVERIFY(!e.message().contains(right));
    } catch (const EDatabaseError &) {
        got = 3;
    }
    QCOMPARE(got, outcome);
}

void tst_Connection::failedSubclassStepLeavesNothing()
{
    const testdb::DatabaseInfo info = testdb::createDatabase(QStringLiteral("QSQLITE"), QStringLiteral("refuse"));
    RefusingConnection conn;
    testdb::configure(conn, info);
    const QStringList before = QSqlDatabase::connectionNames();
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, conn.Open());
    QVERIFY(!conn.Connected());
    QVERIFY(!conn.appServer());
    QCOMPARE(QSqlDatabase::connectionNames(), before);
}

void tst_Connection::invalidSettingsFailOpenNamingTheFault_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("databaseName");
    QTest::addColumn<QString>("computerName");
    QTest::addColumn<bool>("useBroker");
    QTest::addColumn<QString>("mustSay");
    QTest::newRow("unknown driver") << "QNOSUCH" << "x" << "" << false << "QNOSUCH";
    QTest::newRow("SQLite without a file") << "QSQLITE" << "" << "" << false << "未指定資料庫檔案";
    QTest::newRow("broker without broker") << "QPSQL" << "x" << "" << true << "物件代理";
    QTest::newRow("bad port") << "QPSQL" << "x" << "127.0.0.1:99999" << false << "127.0.0.1:99999";
    QTest::newRow("empty host") << "QPSQL" << "x" << ":5432" << false << ":5432";
}

void tst_Connection::invalidSettingsFailOpenNamingTheFault()
{
    QFETCH(QString, driver);
    QFETCH(QString, databaseName);
    QFETCH(QString, computerName);
    QFETCH(bool, useBroker);
    QFETCH(QString, mustSay);
    Connection conn;
    conn.setDriverName(driver);
    conn.setDatabaseName(databaseName);
    conn.setComputerName(computerName);
    conn.setUseBroker(useBroker);
    try {
        conn.Open();
        QFAIL("the connect succeeded");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.message().contains(mustSay), qPrintable(e.message()));
    }
    QVERIFY(!conn.Connected());
}

QTEST_GUILESS_MAIN(tst_Connection)
#include "tst_connection.moc"
