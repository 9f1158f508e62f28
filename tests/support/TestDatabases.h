// Fresh databases for the data tests, on SQLite and on the throwaway
// PostgreSQL servers that the test run starts (the pg_servers fixture of
// ctest, scripts/pg-servers.sh). A data test takes the backend from a
// column of its _data() table and runs one body for both:
//
//     void tst_x::apply_data()
//     {
//         QTest::addColumn<QString>("backend");
//         for (const QString &b : testdb::backends())
//             QTest::newRow(qPrintable(b)) << b;
//     }
//     void tst_x::apply()
//     {
//         QFETCH(QString, backend);
//         std::unique_ptr<ServerDatabase> a(testdb::openServerDatabase(backend, "apply"));
//         std::unique_ptr<ServerDatabase> b(testdb::openSecondDesk(a.get(), "apply_b"));
//         ...
//     }
//
// Every call of openServerDatabase gives a new, empty database (a new
// SQLite file, or CREATE DATABASE with a unique name), so tests running in
// parallel (ctest -j) never see each other's tables.
//
// In the test run a PostgreSQL server that cannot be reached is a failure,
// never a skip: the helpers record the failure with the reason on the
// running test function (QTest::qFail) and then throw EDatabaseError, which
// ends the test executable. Call them only from inside a test function (or
// init/initTestCase). GUI thread only, like the data layer.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Connection;
class ServerDatabase;

namespace testdb {

// The Qt SQL drivers every data test runs against: {"QSQLITE", "QPSQL"}.
QStringList backends();

// The login every test server of a run accepts (a superuser; the password
// is made up by the start script for each run and kept in the servers file).
struct PgLogin {
    QString user;
    QString password;
};

// One running test server.
struct PgServer {
    QString host;  // 127.0.0.1, 127.0.0.2, 127.0.0.3
    int port = 0;
    qint64 pid = 0;  // the postmaster
    QString dataDir;
    PgLogin login;
    QString address() const { return host + QLatin1Char(':') + QString::number(port); }
};

// The servers listed in a file that scripts/pg-servers.sh start wrote.
// Fails the test when it cannot be read or lists none.
QList<PgServer> readServersFile(const QString &path);

// The servers of the pg_servers fixture, read from the file that the
// fixture writes (path in the environment variable RVX_PG_SERVERS, set by
// rvx_add_data_test). Fails the test when the file is missing or lists none.
QList<PgServer> postgresServers();
PgLogin postgresLogin();

// Where a fresh database lives: enough for a Connection to open it again.
struct DatabaseInfo {
    QString driver;        // "QSQLITE" or "QPSQL"
    QString databaseName;  // the SQLite file, or the PostgreSQL database
    QString host;          // PostgreSQL only
    int port = 0;          // PostgreSQL only
    QString user;          // PostgreSQL only
    QString password;      // PostgreSQL only
};

// Creates a new, empty database and tells where it is: a file in a
// temporary folder that lives as long as the test executable, or a new
// database on the first test server (or on `server` when given). `name`
// only makes the database easy to recognise (letters, digits, "_").
DatabaseInfo createDatabase(const QString &driver, const QString &name);
DatabaseInfo createDatabase(const PgServer &server, const QString &name);
// A new, empty database of one name on each of `servers` (independent
// servers share no data: for tests of where a connect lands); the info
// names the first server.
DatabaseInfo createDatabase(const QList<PgServer> &servers, const QString &name);

// Points a Connection at `info`: driver, database, and for PostgreSQL
// ComputerName "host:port", user and password.
void configure(Connection &connection, const DatabaseInfo &info);

// Opens a Qt SQL connection to `info` under a unique connection name and
// hands it to a new ServerDatabase (the caller owns it; deleting it closes
// and removes the Qt connection).
ServerDatabase *openDatabase(const DatabaseInfo &info, const QString &name);

// createDatabase + openDatabase: a ServerDatabase on a fresh, empty database.
ServerDatabase *openServerDatabase(const QString &driver, const QString &name);

// Another ServerDatabase (another desk: its own Qt connection, its own
// transaction) on the database that `first` is open on. The caller owns it.
ServerDatabase *openSecondDesk(ServerDatabase *first, const QString &name);

} // namespace testdb
