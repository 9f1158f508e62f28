// Registering a stack of application data files against its floor, on
// SQLite and PostgreSQL:
//
//   Register/sqlite    RegisterFiles of N files of M items (1,000 x 20 by
//   Register/postgres  default; as rvxtool register does) into a fresh register database: the
//                      entry program's reader and save checks, the inserts
//                      through the two cores, one transaction per file.
//                      x_floor: against the same rows inserted by prepared
//                      INSERTs through Qt SQL, one transaction per file,
//                      from data already in memory (goal <= 2). read_ms: what
//                      reading and checking the files alone takes (part of
//                      ours, not of the floor).
//
//   bench_register [--files=N] [--items=M] [Google Benchmark options]
//
// Both sides write to databases of the same schema (the register's own), in
// the same folder or on the same throwaway server, with the database's
// default durability.
#include "BenchApplications.h"
#include "BenchDatabases.h"
#include "BenchMain.h"

#include "register/RVX3402DM.h"
#include "register/RegisterFile.h"
#include "register/RegisterSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// Both counts must be final before the first call of stack(), which reads them once and keeps what
// it built; main sets them from the command line first.
int g_files = 1000;
int g_items = 20;

QTemporaryDir &folder()
{
    // Created on the first call and shared by the data files and the SQLite databases of both
    // sides. The destructor at program exit removes the folder with everything in it.
    static QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("rvx-bench-register.XXXXXX")));
    return dir;
}

// N applications of M items, as the entry program writes them.
struct Stack {
    // Both lists have the same order: paths.at(f) is the file written from data.at(f), and
    // insertByStatements pairs them by that index.
    QStringList paths;
    QList<ApplicationData> data;
};

const Stack &stack()
{
    static Stack s = [] {
        Stack made;
        const QDir dir(folder().filePath(QStringLiteral("files")));
        QDir().mkpath(dir.path());
        for (int f = 0; f < g_files; ++f) {
            const ApplicationData a = benchdb::benchApplication(f, g_items);
            made.paths.append(benchdb::writeBenchApplication(dir, a, f));
            made.data.append(a);
        }
        return made;
    }();
    return s;
}

[[noreturn]] void fail(const QString &what)
{
    // Throwing ends the measurement at once, so no figure is reported for a run whose rows were
    // not all stored.
    throw std::runtime_error(what.toStdString());
}

// The floor: what RegisterFile stores, by prepared statements.
void insertByStatements(const QString &connection)
{
    // The named connection must already be open on a database that has the register's schema.
    QSqlDatabase db = QSqlDatabase::database(connection);
    // The order of this list is the order of the bindings below: key, header fields, registration
    // time, source file.
    QStringList columns{regschema::kKey};
    columns += regschema::headerFields();
    columns += {regschema::kRegisteredAt, regschema::kSourceFile};
    QStringList itemColumns{regschema::kKey, regschema::kLineNo};
    for (const regschema::ItemColumn &c : regschema::itemColumns())
        itemColumns.append(c.field);
    // One placeholder per column, so marks(3) gives "?,?,?".
    const auto marks = [](qsizetype n) { return QStringList(n, QStringLiteral("?")).join(QLatin1Char(',')); };
    // Each statement is prepared once and executed again for every row. The queries and the
    // database handle are gone when this function returns, which the caller's removeDatabase
    // depends on.
    QSqlQuery app(db), item(db);
    // When the first prepare fails the second is not tried, so joining both error texts shows the
    // one that failed.
    if (!app.prepare(QStringLiteral("INSERT INTO rvx_application (%1) VALUES (%2)").arg(columns.join(QLatin1Char(',')), marks(columns.size())))
        || !item.prepare(QStringLiteral("INSERT INTO rvx_item (%1) VALUES (%2)").arg(itemColumns.join(QLatin1Char(',')), marks(itemColumns.size()))))
        fail(app.lastError().text() + item.lastError().text());
    // An empty field is stored as NULL, not as an empty string.
    const auto value = [](const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); };
    const Stack &s = stack();
    for (qsizetype f = 0; f < s.data.size(); ++f) {
        const ApplicationData &a = s.data.at(f);
        if (!db.transaction())
            fail(db.lastError().text());
        // Runs through the positions in the order of the column list. The keys f + 1 cannot
        // collide because the database starts empty.
        int at = 0;
        app.bindValue(at++, int(f + 1));
        for (const QString &h : a.header)
            app.bindValue(at++, value(h));
        app.bindValue(at++, QStringLiteral("2024-01-01 10:00:00"));
        app.bindValue(at++, QFileInfo(s.paths.at(f)).fileName());
        if (!app.exec())
            fail(app.lastError().text());
        for (int i = 0; i < a.items.size(); ++i) {
            item.bindValue(0, int(f + 1));
            item.bindValue(1, i + 1);
            // Positions 0 and 1 hold the key and the line number, so the ten item fields take
            // positions 2 to 11. This must match the number of entries in
            // regschema::itemColumns().
            for (int c = 0; c < 10; ++c)
                item.bindValue(2 + c, value(a.items.at(i).at(c)));
            if (!item.exec())
                fail(item.lastError().text());
        }
        if (!db.commit())
            fail(db.lastError().text());
    }
}

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

void registerAgainstFloor(benchmark::State &state, bool postgres)
{
    const Stack &files = stack();
    double ours = 0, floor = 0, reading = 0;
    // Every run registers into databases of its own, across repetitions too.
    static int run = 0;
    for (auto _ : state) {
        ++run;
        DatabaseTarget mine, theirs;
        if (postgres) {
            const benchdb::PgServer &s = benchdb::postgresServer();
            for (DatabaseTarget *t : {&mine, &theirs}) {
                t->driver = QStringLiteral("QPSQL");
                t->host = s.host;
                t->port = s.port;
                t->user = s.user;
                t->password = s.password;
            }
            mine.databaseName = QStringLiteral("register_ours_%1").arg(run);
            theirs.databaseName = QStringLiteral("register_floor_%1").arg(run);
            benchdb::createPostgresDatabase(mine.databaseName);
            benchdb::createPostgresDatabase(theirs.databaseName);
        } else {
            mine.databaseName = folder().filePath(QStringLiteral("ours_%1.sqlite").arg(run));
            theirs.databaseName = folder().filePath(QStringLiteral("floor_%1.sqlite").arg(run));
        }
        RVX3402DM::InitDatabase(mine);
        RVX3402DM::InitDatabase(theirs);

        RVX3402DM dm;
        dm.OpenDatabase(mine);
        dm.LoadUser(QStringLiteral("bench"));
        QElapsedTimer t;
        t.start();
        const QList<RVX3402DM::RegisterResult> results = dm.RegisterFiles(files.paths);
        const double mineSeconds = seconds(t);
        for (const RVX3402DM::RegisterResult &r : results)
            if (r.key <= 0)
                fail(r.path + QStringLiteral(": ") + r.reason);

        const QString connection = QStringLiteral("bench_floor_%1").arg(run);
        benchdb::openQt(connection, mine.driver, theirs.databaseName);
        t.restart();
        insertByStatements(connection);
        floor += seconds(t);
        QSqlDatabase::database(connection).close();
        QSqlDatabase::removeDatabase(connection);

        t.restart();
        for (const QString &path : files.paths)
            benchmark::DoNotOptimize(regfile::readChecked(path));
        reading += seconds(t);

        state.SetIterationTime(mineSeconds);
        ours += mineSeconds;
    }
    const double n = double(state.iterations());
    state.counters["files"] = g_files;
    state.counters["items"] = g_items;
    state.counters["floor_ms"] = floor / n * 1e3;
    state.counters["read_ms"] = reading / n * 1e3;
    state.counters["x_floor"] = ours / floor;
}

void BM_RegisterSqlite(benchmark::State &state)
{
    registerAgainstFloor(state, false);
}
// UseManualTime makes the library take the value given to SetIterationTime. The fixed count of
// three keeps it from choosing the number of iterations itself.
BENCHMARK(BM_RegisterSqlite)->Name("Register/sqlite")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RegisterPostgres(benchmark::State &state)
{
    // The server is asked for only on this path, so a run limited to the SQLite benchmark does not
    // need one.
    registerAgainstFloor(state, true);
}
BENCHMARK(BM_RegisterPostgres)->Name("Register/postgres")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    benchdb::takeOption(argc, argv, "--files", g_files);
    benchdb::takeOption(argc, argv, "--items", g_items);
    // A count below 1 would leave nothing to insert and so no meaningful ratio; the program ends
    // with status 2 before any file or database is made.
    if (g_files < 1 || g_items < 1) {
        std::fprintf(stderr, "bench_register: --files and --items take a count of at least 1\n");
        return 2;
    }
    return benchdb::runBenchmarks(argc, argv, "bench_register");
}
