#include "TestDatabases.h"

#include "data/sql/Connection.h"
#include "data/DataErrors.h"
#include "data/sql/ServerDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace testdb {
namespace {

// Records the failure on the running test function, then ends it.
[[noreturn]] void fail(const QString &message)
{
    // qFail() only records the failure and returns, so the throw is what stops the caller. As the
    // function never returns, callers need no return value after it.
    QTest::qFail(qPrintable(message), __FILE__, __LINE__);
    throw EDatabaseError(message);
}

QList<PgServer> parseServersFile(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        fail(QStringLiteral("No PostgreSQL test servers: %1 cannot be read (%2); the pg_servers "
                            "fixture (scripts/pg-servers.sh start) did not run or failed")
                 .arg(path, in.errorString()));
    PgLogin login;
    QList<PgServer> servers;
    while (!in.atEnd()) {
        const QString line = QString::fromUtf8(in.readLine()).trimmed();
        // Split at the first "=" only, so a password may contain more of them: "password=a=b"
        // gives "a=b". Lines without "=" are skipped.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq), value = line.mid(eq + 1);
        if (key == QLatin1String("user")) {
            login.user = value;
        } else if (key == QLatin1String("password")) {
            login.password = value;
        } else if (key == QLatin1String("server")) {
            const QStringList parts = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (parts.size() == 4)
                servers.append({parts[0], parts[1].toInt(), parts[2].toLongLong(), parts[3], {}});
        }
    }
    // An empty password is accepted; a missing user is not.
    if (servers.isEmpty() || login.user.isEmpty())
        fail(QStringLiteral("%1 lists no PostgreSQL test server").arg(path));
    // Filled in at the end, so the user and password lines may stand before or after the server
    // lines.
    for (PgServer &server : servers)
        server.login = login;
    return servers;
}

const QList<PgServer> &fixtureServers()
{
    // The static is set once. If fail() throws in the initializer it stays unset, and the next
    // call tries again.
    static const QList<PgServer> servers = [] {
        const QString path = qEnvironmentVariable("RVX_PG_SERVERS");
        if (path.isEmpty())
            fail(QStringLiteral("RVX_PG_SERVERS is not set: run the data tests through ctest "
                                "(the pg_servers fixture starts the PostgreSQL test servers)"));
        return parseServersFile(path);
    }();
    return servers;
}

QString uniqueName(const QString &name)
{
    static int counter = 0;
    QString tag = name.toLower();
    // With process id 4711, a first call for "Apply-B" gives "t_apply_b_4711_1". The cut to 30
    // characters leaves room for the unique tail within PostgreSQL's 63 bytes for a name; the
    // server would cut off anything beyond.
    tag.replace(QRegularExpression(QStringLiteral("[^a-z0-9_]")), QStringLiteral("_"));
    // Unique across the executables of a parallel run: process id and a counter.
    return QStringLiteral("t_%1_%2_%3")
        .arg(tag.left(30))
        .arg(QCoreApplication::applicationPid())
        .arg(++counter);
}

QString newConnectionName(const QString &name)
{
    // addDatabase() replaces a connection that already has the name, so a repeated test name must
    // not give the same one twice.
    static int counter = 0;
    return QStringLiteral("testdb-%1-%2").arg(name).arg(++counter);
}

QTemporaryDir &sqliteFolder()
{
    static QTemporaryDir dir;
    if (!dir.isValid())
        fail(QStringLiteral("No temporary folder for the SQLite test databases: %1").arg(dir.errorString()));
    return dir;
}

} // namespace

QStringList backends()
{
    return {QStringLiteral("QSQLITE"), QStringLiteral("QPSQL")};
}

QList<PgServer> readServersFile(const QString &path)
{
    return parseServersFile(path);
}

QList<PgServer> postgresServers()
{
    return fixtureServers();
}

PgLogin postgresLogin()
{
    return fixtureServers().constFirst().login;
}

DatabaseInfo createDatabase(const QString &driver, const QString &name)
{
    if (driver == QLatin1String("QSQLITE")) {
        DatabaseInfo info;
        info.driver = driver;
        // Only the path is made here; SQLite creates the file when the database is first opened.
        info.databaseName = sqliteFolder().filePath(uniqueName(name) + QStringLiteral(".sqlite"));
        return info;
    }
    if (driver == QLatin1String("QPSQL"))
        return createDatabase(postgresServers().constFirst(), name);
    fail(QStringLiteral("Unknown test backend \"%1\"").arg(driver));
}

namespace {

// CREATE DATABASE `database` on `server`; returns the reason when it fails.
QString createOn(const PgServer &server, const QString &database)
{
    const QString admin = newConnectionName(QStringLiteral("admin"));
    QString error;
    {
        // The handle and the query live in an inner block because removeDatabase() needs every
        // copy of the connection gone first. For the same reason the error is carried out as text
        // instead of calling fail() here.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), admin);
        db.setHostName(server.host);
        db.setPort(server.port);
        db.setUserName(server.login.user);
        db.setPassword(server.login.password);
        // CREATE DATABASE needs a session on some existing database, and this one is there by
        // default.
        db.setDatabaseName(QStringLiteral("postgres"));
        if (!db.open()) {
            error = QStringLiteral("Cannot reach the PostgreSQL test server %1: %2")
                        .arg(server.address(), db.lastError().text());
        } else {
            // template0 carries no local additions, so the new database is empty, and it allows an
            // encoding other than the template's own.
            QSqlQuery create(db);
            // The name is ours (letters, digits, "_"), never outside input.
            if (!create.exec(QStringLiteral("CREATE DATABASE \"%1\" ENCODING 'UTF8' TEMPLATE template0")
                                 .arg(database)))
                error = QStringLiteral("CREATE DATABASE %1 on %2 failed: %3")
                            .arg(database, server.address(), create.lastError().text());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(admin);
    return error;
}

} // namespace

DatabaseInfo createDatabase(const PgServer &server, const QString &name)
{
    return createDatabase(QList<PgServer>{server}, name);
}

DatabaseInfo createDatabase(const QList<PgServer> &servers, const QString &name)
{
    if (servers.isEmpty())
        fail(QStringLiteral("createDatabase: no server given"));
    const PgServer &first = servers.constFirst();
    // The name is made once, before the loop, so each server gets the same one.
    DatabaseInfo info{QStringLiteral("QPSQL"), uniqueName(name), first.host, first.port, first.login.user,
                      first.login.password};
    for (const PgServer &server : servers)
        if (const QString error = createOn(server, info.databaseName); !error.isEmpty())
            fail(error);
    return info;
}

void configure(Connection &connection, const DatabaseInfo &info)
{
    connection.setDriverName(info.driver);
    connection.setDatabaseName(info.databaseName);
    if (info.driver == QLatin1String("QPSQL")) {
        connection.setComputerName(info.host + QLatin1Char(':') + QString::number(info.port));
        connection.setUserName(info.user);
        connection.setPassword(info.password);
    }
}

ServerDatabase *openDatabase(const DatabaseInfo &info, const QString &name)
{
    const QString connection = newConnectionName(name);
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(info.driver, connection);
        db.setDatabaseName(info.databaseName);
        if (info.driver == QLatin1String("QPSQL")) {
            db.setHostName(info.host);
            db.setPort(info.port);
            db.setUserName(info.user);
            db.setPassword(info.password);
        }
        // Returning drops only the local handle; the connection stays registered under its name,
        // by which the ServerDatabase finds it. On failure the block ends first, so that the
        // connection can be removed.
        if (db.open())
            return new ServerDatabase(connection);
        error = QStringLiteral("Cannot open the test database %1 (%2): %3")
                    .arg(info.databaseName, info.driver, db.lastError().text());
    }
    QSqlDatabase::removeDatabase(connection);
    fail(error);
}

ServerDatabase *openServerDatabase(const QString &driver, const QString &name)
{
    return openDatabase(createDatabase(driver, name), name);
}

ServerDatabase *openSecondDesk(ServerDatabase *first, const QString &name)
{
    const QString connection = newConnectionName(name);
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(first->connectionName(), connection);
        // A connection keeps no password once open: the test servers' login.
        if (db.driverName() == QLatin1String("QPSQL") && db.password().isEmpty()
            && db.userName() == postgresLogin().user)
            db.setPassword(postgresLogin().password);
        if (db.open())
            return new ServerDatabase(connection);
        error = QStringLiteral("Cannot open a second connection to %1: %2")
                    .arg(db.databaseName(), db.lastError().text());
    }
    QSqlDatabase::removeDatabase(connection);
    fail(error);
}

} // namespace testdb
