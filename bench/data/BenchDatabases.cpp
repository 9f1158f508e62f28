/*
 * Generates the item table with one INSERT from a number series, in SQLite or PostgreSQL, and
 * starts and stops the PostgreSQL server through a bash script. The server's address and login sit
 * in one static optional, filled by postgresServer and emptied by stopPostgresServer. openQt asks
 * for them when the driver is QPSQL, so the first such connection starts the server. fillPostgres
 * works on a connection opened beforehand. Failed statements, opens and server starts surface as
 * std::runtime_error.
 */
#include "BenchDatabases.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <optional>
#include <stdexcept>

namespace benchdb {

namespace {

[[noreturn]] void fail(const QString &what)
{
    throw std::runtime_error(what.toStdString());
}

void exec(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        fail(sql.left(60) + QStringLiteral(": ") + q.lastError().text());
}

// The same rows on both databases: the code "C0000001", a Chinese name of
// varying length, a price in quarters, a date within ten years, a quantity.
void fillSqlite(QSqlDatabase db, int rows)
{
    exec(db, QStringLiteral("CREATE TABLE item (id INTEGER PRIMARY KEY, code VARCHAR(10) NOT NULL, name VARCHAR(40), "
                            "price REAL, made DATE, qty INTEGER)"));
    // Row 3651 gets code C0003651, price 912.75, date 2015-01-02 (3651 % 3650 = 1 day on) and qty
    // 651. The series emits 1 before testing its limit, so rows has to be at least 1.
    exec(db, QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < %1) "
                            "INSERT INTO item SELECT i, printf('C%07d', i), '退運貨品第' || i || '號', i * 0.25, "
                            "date('2015-01-01', '+' || (i % 3650) || ' days'), i % 1000 FROM s")
                 .arg(rows));
}

QString makeSqlite(const QString &path, int rows)
{
    const QString part = path + QStringLiteral(".part");
    // A part file left by an interrupted run already has the table, and CREATE TABLE would fail on
    // it.
    QFile::remove(part);
    const QString name = QStringLiteral("bench_make");
    {
        // The inner block ends the life of db before removeDatabase, which needs every handle on
        // the connection to be gone.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(part);
        if (!db.open())
            fail(QStringLiteral("cannot make %1: %2").arg(part, db.lastError().text()));
        // No journal and no syncing make the fill fast at the price of crash recovery. That is
        // acceptable here because an unfinished file never gets its final name.
        exec(db, QStringLiteral("PRAGMA journal_mode = OFF"));
        exec(db, QStringLiteral("PRAGMA synchronous = OFF"));
        fillSqlite(db, rows);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    // QFile::rename does not overwrite, so an existing target has to go first.
    QFile::remove(path);
    if (!QFile::rename(part, path))
        fail(QStringLiteral("cannot rename %1").arg(part));
    return path;
}

QTemporaryDir &runFolder()
{
    static QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("rvx-bench-data.XXXXXX")));
    return dir;
}

struct Server {
    QString file;  // the servers file of pg-servers.sh
    PgServer server;
};

std::optional<Server> &running()
{
    static std::optional<Server> server;
    return server;
}

QString field(const QStringList &lines, const QString &key)
{
    // Matching the key together with '=' keeps "user" from hitting a longer key that begins the
    // same way. The value is the rest of the line, further '=' included; a missing key gives an
    // empty string.
    for (const QString &line : lines)
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    return QString();
}

} // namespace

QString sqliteFile(int rows)
{
    // Kept between runs; the ".part" rename makes a half-made file never count.
    const QString path = QDir::temp().filePath(QStringLiteral("rvx-bench-data-v1-%1.sqlite").arg(rows));
    // Only existence is checked, not content. A change to the generated rows needs a new file
    // name, or old cached files stay in use.
    if (QFile::exists(path))
        return path;
    return makeSqlite(path, rows);
}

QString freshSqliteFile(const QString &name, int rows)
{
    // Using a name again within a run replaces the earlier file.
    return makeSqlite(runFolder().filePath(name + QStringLiteral(".sqlite")), rows);
}

// The reference points into the static optional and is valid only until stopPostgresServer resets
// it.
const PgServer &postgresServer()
{
    if (running())
        return running()->server;
    Server s;
    s.file = runFolder().filePath(QStringLiteral("servers.txt"));
    QProcess start;
    start.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    start.start(QStringLiteral("bash"), {QStringLiteral(RVX_PG_SCRIPT), QStringLiteral("start"), s.file,
                                         QStringLiteral("1"), QString::number(QCoreApplication::applicationPid())});
    // Waits at most two minutes; a timeout, a crash and a nonzero exit code are treated alike.
    if (!start.waitForFinished(120000) || start.exitStatus() != QProcess::NormalExit || start.exitCode() != 0)
        fail(QStringLiteral("pg-servers.sh start failed"));
    QFile file(s.file);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("no servers file %1").arg(s.file));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // The value is host and port parted by a space: "localhost 5433" gives host "localhost" and
    // port 5433.
    const QStringList server = field(lines, QStringLiteral("server")).split(QLatin1Char(' '));
    if (server.size() < 2)
        fail(QStringLiteral("no server in %1").arg(s.file));
    s.server = {server.at(0), server.at(1).toInt(), field(lines, QStringLiteral("user")),
                field(lines, QStringLiteral("password"))};
    // Stored only once everything has been read, so a failed start leaves the optional empty and a
    // later call tries again.
    running() = s;
    return running()->server;
}

void stopPostgresServer()
{
    if (!running())
        return;
    QProcess::execute(QStringLiteral("bash"), {QStringLiteral(RVX_PG_SCRIPT), QStringLiteral("stop"), running()->file});
    running().reset();
}

void openQt(const QString &name, const QString &driver, const QString &database)
{
    // The connection stays registered under this name after the return; callers fetch it by name
    // and are the ones to remove it.
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, name);
    db.setDatabaseName(database);
    if (driver == QLatin1String("QPSQL")) {
        const PgServer &s = postgresServer();
        db.setHostName(s.host);
        db.setPort(s.port);
        db.setUserName(s.user);
        db.setPassword(s.password);
    }
    if (!db.open())
        fail(QStringLiteral("cannot open %1: %2").arg(database, db.lastError().text()));
}

void createPostgresDatabase(const QString &database)
{
    // CREATE DATABASE fails on an existing name, so a repeated request has to stop here.
    static QSet<QString> made;
    if (made.contains(database))
        return;
    const QString name = QStringLiteral("bench_admin");
    // A database can only be created from a connection to another one, and "postgres" is there on
    // a new server. template0 permits UTF8 whatever encoding the server's default template has.
    openQt(name, QStringLiteral("QPSQL"), QStringLiteral("postgres"));
    // The name is the benchmark's own, never outside input.
    exec(QSqlDatabase::database(name),
         QStringLiteral("CREATE DATABASE \"%1\" ENCODING 'UTF8' TEMPLATE template0").arg(database));
    QSqlDatabase::database(name).close();
    QSqlDatabase::removeDatabase(name);
    made.insert(database);
}

void fillPostgres(const QString &connection, int rows)
{
    QSqlDatabase db = QSqlDatabase::database(connection);
    QSqlQuery count(db);
    // A missing table makes the query fail and leads to the rebuild, like a wrong count. Only the
    // number is compared, so values changed by earlier updates stay.
    if (count.exec(QStringLiteral("SELECT COUNT(*) FROM item")) && count.next() && count.value(0).toInt() == rows)
        return;
    count.finish();
    exec(db, QStringLiteral("DROP TABLE IF EXISTS item"));
    exec(db, QStringLiteral("CREATE TABLE item (id INTEGER PRIMARY KEY, code VARCHAR(10) NOT NULL, "
                            "name VARCHAR(40), price DOUBLE PRECISION, made DATE, qty INTEGER)"));
    // Gives the same values as the SQLite fill; adding an integer to a DATE moves it by that many
    // days.
    exec(db, QStringLiteral("INSERT INTO item SELECT i, 'C' || lpad(i::text, 7, '0'), '退運貨品第' || i || '號', "
                            "i * 0.25, DATE '2015-01-01' + i % 3650, i % 1000 FROM generate_series(1, %1) i")
                 .arg(rows));
    // Refreshes the planner's statistics after the bulk insert. VACUUM is refused inside a
    // transaction, so the connection must not have one open.
    exec(db, QStringLiteral("VACUUM ANALYZE item"));
}

} // namespace benchdb
