// Query by form on a register of N applications (1,000,000 by default), on
// SQLite and PostgreSQL: a prefix find of the applicant's name that matches
// one in a thousand of them.
//
//   Find/sqlite     first_packet_ms (the timed figure): the register's
//   Find/postgres   master core from its query-by-form template to its
//                   first packet and the first application's items, as the
//                   window's F6 does (goal <= 50 ms); keys_ms: every key
//                   found, as RVX3402DM::Find gives them; rvxtool_ms: the
//                   whole `rvxtool find --db DB appl_name=PREFIX` process
//                   (goal <= 200 ms); floor_ms: the statement query by form
//                   runs, alone through Qt SQL, every row read; found: the
//                   applications found.
//
//   bench_find [--applications=N] [Google Benchmark options]
//
// The register is made by a generator, in the register's own schema
// (RVX3402DM::InitDatabase, its indexes included), not from files: every
// application has a unique import declaration, one of 1,000 two-character
// beginnings of the applicant's name and one goods item. The SQLite file is
// kept in the temporary folder by its size; PostgreSQL is a throwaway
// server (scripts/pg-servers.sh), filled once a run and analyzed, as its
// autovacuum would.
#include "BenchDatabases.h"
#include "BenchMain.h"

#include "data/Field.h"
#include "data/sql/ServerDatabase.h"
#include "register/RVX3402DM.h"
#include "register/RegisterSchema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

int g_applications = 1000000;

// The two characters an applicant's name begins with: 20 x 50 of them.
const QString kFirst = QStringLiteral("台新大中華東南西北金銀永泰聯合國際富貴昌");
const QString kSecond = QStringLiteral("隆盛興達豐益源通明光安康和平順利祥瑞鴻運宏偉信義德仁美麗嘉晶精密科技電子機械化學");
// What the benchmark looks for: the beginning of application 1's name
// (and of one in every 1,000).
QString prefix()
{
    return kFirst.mid(1, 1) + kSecond.mid(0, 1);
}

[[noreturn]] void fail(const QString &what)
{
    throw std::runtime_error(what.toStdString());
}

void exec(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        fail(sql.left(80) + QStringLiteral(": ") + q.lastError().text());
}

// The applications 1 to n and an item each, in one statement a table;
// `numbers` is the dialect's row source "... AS s(i)", `text` its cast of
// i to text.
void generate(QSqlDatabase db, bool postgres, int n)
{
    const QString numbers = postgres ? QStringLiteral("generate_series(1, %1) AS s(i)").arg(n)
                                     : QStringLiteral("s");
    const QString with = postgres ? QString()
                                  : QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s "
                                                   "WHERE i < %1) ").arg(n);
    const auto digits = [postgres](const char *value, int width) {
        const QString v = QLatin1String(value), w = QString::number(width);
        return postgres ? QStringLiteral("lpad((") + v + QStringLiteral(")::text, ") + w + QStringLiteral(", '0')")
                        : QStringLiteral("printf('%0") + w + QStringLiteral("d', ") + v + QLatin1Char(')');
    };
    const QString text = postgres ? QStringLiteral("i::text") : QStringLiteral("i");
    const QString name = QStringLiteral("substr('") + kFirst + QStringLiteral("', i % 20 + 1, 1) || substr('") + kSecond
                         + QStringLiteral("', (i / 20) % 50 + 1, 1) || '貿易股份有限公司第' || ") + text
                         + QStringLiteral(" || '號'");
    exec(db, with + QStringLiteral(
                 "INSERT INTO rvx_application (app_key, kind, imp_appl_cust, middle_no, applno_trov, exp_appl_cust, "
                 "appl_regno, appl_name, appl_c_address, appl_e_address, appl_tel_1, appl_tel_2, appl_tel_3, "
                 "appl_fax_1, appl_fax_2, return_code, return_country, goods_st_addr, registered_at, source_file) "
                 "SELECT i, '2', 'AANB9' || %1, 'M' || %2, NULL, NULL, %3, %4, "
                 "'台北市示範路' || %5 || '號', 'NO.' || %5 || ' SHIFAN RD. TAIPEI', '02', '12345678', '100', '02', "
                 "'12345679', '4', 'US', '基隆港', '2024-01-01 10:00:00', 'TW' || %6 || '.RVX' FROM %7")
                     .arg(digits("i", 11), digits("i", 9), digits("i % 100000000", 10), name, text,
                          digits("i", 6), numbers));
    QStringList columns{regschema::kKey, regschema::kLineNo};
    QStringList values{QStringLiteral("i"), QStringLiteral("1")};
    for (const regschema::ItemColumn &c : regschema::itemColumns()) {
        columns.append(c.field);
        values.append(QStringLiteral("'1'"));
    }
    exec(db, with + QStringLiteral("INSERT INTO rvx_item (%1) SELECT %2 FROM %3")
                        .arg(columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')), numbers));
    if (postgres) {
        exec(db, QStringLiteral("SELECT setval('rvx_application_key_seq', %1)").arg(n));
        exec(db, QStringLiteral("ANALYZE"));
    }
}

QString sqliteRegister()
{
    const QString path = QDir::temp().filePath(QStringLiteral("rvx-bench-find-v1-%1.sqlite").arg(g_applications));
    if (QFile::exists(path))
        return path;
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    DatabaseTarget target;
    target.databaseName = part;
    RVX3402DM::InitDatabase(target);
    {
        benchdb::openQt(QStringLiteral("find_make"), QStringLiteral("QSQLITE"), part);
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("find_make"));
        exec(db, QStringLiteral("PRAGMA synchronous = OFF"));
        generate(db, false, g_applications);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("find_make"));
    if (!QFile::rename(part, path))
        fail(QStringLiteral("cannot rename %1").arg(part));
    return path;
}

DatabaseTarget postgresRegister()
{
    const benchdb::PgServer &s = benchdb::postgresServer();
    DatabaseTarget target;
    target.driver = QStringLiteral("QPSQL");
    target.host = s.host;
    target.port = s.port;
    target.user = s.user;
    target.password = s.password;
    target.databaseName = QStringLiteral("find_register");
    static bool made = false;
    if (!made) {
        benchdb::createPostgresDatabase(target.databaseName);
        RVX3402DM::InitDatabase(target);
        benchdb::openQt(QStringLiteral("find_make"), target.driver, target.databaseName);
        generate(QSqlDatabase::database(QStringLiteral("find_make")), true, g_applications);
        QSqlDatabase::database(QStringLiteral("find_make")).close();
        QSqlDatabase::removeDatabase(QStringLiteral("find_make"));
        made = true;
    }
    return target;
}

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

void findAgainstGoals(benchmark::State &state, const DatabaseTarget &target, const QString &dbText)
{
    RVX3402DM dm;
    dm.OpenDatabase(target);
    dm.LoadUser(QStringLiteral("bench"));
    TZrCore *core = dm.coreApplication();
    const QString field = QStringLiteral("appl_name");
    const QString typed = prefix();
    // The window is open on a result already (a find opens the core).
    qsizetype found = dm.Find({{regschema::kKey, QStringLiteral("1")}}).size();
    double keys = 0, tool = 0, floor = 0;
    for (auto _ : state) {
        // As F5, typing and F6 in the window: the first packet shows.
        QElapsedTimer t;
        core->EnterQuery();
        core->dataSet()->FieldByName(field)->setAsString(typed);
        t.start();
        core->ExecuteQuery(QStringList{RVX3402DM::QueryOrder(), QString()});
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        if (core->dataSet()->RecordCount() == 0)
            fail(QStringLiteral("the first packet is empty"));
        const QString sql = core->SQL()->strings().join(QLatin1Char('\n'));

        t.restart();
        found = dm.Find({{field, typed}}).size();
        keys += ms(t);

        QSqlQuery q(dm.RemoteServer()->database()->database());
        t.restart();
        qsizetype rows = 0;
        if (!q.exec(sql))
            fail(q.lastError().text());
        while (q.next())
            rows += q.value(0).isValid() ? 1 : 0;
        floor += ms(t);
        if (rows != found)
            fail(QStringLiteral("query by form found %1, the statement %2").arg(found).arg(rows));

        QProcess rvxtool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!target.password.isEmpty())
            env.insert(QStringLiteral("PGPASSWORD"), target.password);
        rvxtool.setProcessEnvironment(env);
        t.restart();
        rvxtool.start(QStringLiteral(RVXTOOL_EXE), {QStringLiteral("find"), QStringLiteral("--db"), dbText,
                                                    field + QLatin1Char('=') + typed});
        if (!rvxtool.waitForFinished(60000) || rvxtool.exitCode() != 0)
            fail(QStringLiteral("rvxtool find: ") + QString::fromUtf8(rvxtool.readAllStandardError()));
        tool += ms(t);
        if (rvxtool.readAllStandardOutput().count('\n') != found)
            fail(QStringLiteral("rvxtool find printed another number of keys"));
    }
    const double n = double(state.iterations());
    state.counters["applications"] = g_applications;
    state.counters["found"] = double(found);
    state.counters["keys_ms"] = keys / n;
    state.counters["rvxtool_ms"] = tool / n;
    state.counters["floor_ms"] = floor / n;
}

void BM_FindSqlite(benchmark::State &state)
{
    DatabaseTarget target;
    target.databaseName = sqliteRegister();
    findAgainstGoals(state, target, target.databaseName);
}
BENCHMARK(BM_FindSqlite)->Name("Find/sqlite")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FindPostgres(benchmark::State &state)
{
    const DatabaseTarget target = postgresRegister();
    findAgainstGoals(state, target,
                     QStringLiteral("postgresql://%1:%2/%3?user=%4")
                         .arg(target.host)
                         .arg(target.port)
                         .arg(target.databaseName, target.user));
}
BENCHMARK(BM_FindPostgres)->Name("Find/postgres")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    benchdb::takeOption(argc, argv, "--applications", g_applications);
    if (g_applications < 1000) {
        std::fprintf(stderr, "bench_find: --applications takes a count of at least 1000\n");
        return 2;
    }
    return benchdb::runBenchmarks(argc, argv, "bench_find");
}
