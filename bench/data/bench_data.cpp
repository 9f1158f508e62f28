// The data layer against its floors, each pair measured in the same
// iteration so that a machine under load slows both alike:
//
//   Scan/sqlite    open a client dataset on 1,000,000 rows of an SQLite
//                  file (all packets) and read every field of every record;
//                  x_raw: against a raw sqlite3_step loop reading every
//                  column of the same query (goal <= 2); model_x: the time
//                  QSqlTableModel takes for the same rows as a multiple of
//                  ours (goal >= 2).
//   Scan/postgres  the same from PostgreSQL; x_raw: against a raw libpq loop
//                  (PQexec, then every value of every row, numbers parsed).
//   Apply/...      ApplyUpdates of 10,000 changed records; x_floor: against
//                  one prepared UPDATE by key per row in one transaction
//                  through Qt SQL (goal <= 1.5); on SQLite raw_ms is the same
//                  floor through the sqlite3 API.
//   Memory/sqlite  the heap the open 1,000,000-row dataset holds and the
//                  peak resident size while it opens, per row and as a
//                  multiple of the SQLite file.
//
//   bench_data [--rows=N] [--apply-rows=N] [Google Benchmark options]
//
// The SQLite file is made once and kept in the temporary folder by its row
// count; PostgreSQL is a throwaway server started for the run
// (scripts/pg-servers.sh) and stopped at its end.
#include "BenchDatabases.h"
#include "BenchMain.h"

#include "data/ClientDataSet.h"
#include "data/Field.h"
#include "data/sql/ServerDatabase.h"
#include "data/sql/SqlProvider.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlTableModel>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <malloc.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

int g_rows = 1000000;
int g_applyRows = 10000;

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Something of every value, so that no read can be left out.
qint64 touch(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: return v.toLongLong();
    case QMetaType::Double: return qint64(v.toDouble());
    case QMetaType::QString: return static_cast<const QString *>(v.constData())->size();
    case QMetaType::QDate: return static_cast<const QDate *>(v.constData())->toJulianDay();
    default: return v.isNull() ? 0 : 1;
    }
}

// A connection of the benchmark and the server database over it.
struct Desk {
    QString name;
    std::unique_ptr<ServerDatabase> database;
    std::unique_ptr<SqlProvider> provider;

    Desk(const QString &connection, const QString &driver, const QString &databaseName) : name(connection)
    {
        benchdb::openQt(connection, driver, databaseName);
        database = std::make_unique<ServerDatabase>(connection);
        provider = std::make_unique<SqlProvider>(database.get());
    }
    ~Desk()
    {
        provider.reset();
        database.reset();  // closes and removes the Qt connection
    }
    QSqlDatabase db() const { return database->database(); }
    std::unique_ptr<ClientDataSet> dataSet(const char *sql) const
    {
        auto ds = std::make_unique<ClientDataSet>();
        ds->setProvider(provider.get());
        ds->setCommandText(QString::fromLatin1(sql));
        return ds;
    }
};

// Opens a client dataset on the scan and reads every field of every record.
qint64 scanClientDataSet(const Desk &desk, qint64 &rows)
{
    auto ds = desk.dataSet(benchdb::ScanSql);
    ds->Open();
    const QList<Field *> fields = ds->Fields();
    qint64 sum = 0;
    rows = 0;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        for (Field *f : fields)
            sum += touch(f->value());
        ++rows;
    }
    return sum;
}

qint64 scanTableModel(const Desk &desk, qint64 &rows)
{
    QSqlTableModel model(nullptr, desk.db());
    model.setTable(QStringLiteral("item"));
    model.setSort(0, Qt::AscendingOrder);
    model.select();
    while (model.canFetchMore())
        model.fetchMore();
    qint64 sum = 0;
    rows = model.rowCount();
    const int columns = model.columnCount();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            sum += touch(model.data(model.index(r, c)));
    return sum;
}

qint64 scanSqliteRaw(const QString &file, qint64 &rows)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, benchdb::ScanSql, -1, &stmt, nullptr);
    qint64 sum = 0;
    rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        sum += sqlite3_column_int64(stmt, 0);
        for (int c : {1, 2, 4}) {
            const unsigned char *text = sqlite3_column_text(stmt, c);
            sum += sqlite3_column_bytes(stmt, c) + (text ? text[0] : 0);
        }
        sum += qint64(sqlite3_column_double(stmt, 3));
        sum += sqlite3_column_int64(stmt, 5);
        ++rows;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return sum;
}

std::string conninfo(const benchdb::PgServer &s, const char *database)
{
    return "host=" + s.host.toStdString() + " port=" + std::to_string(s.port) + " user=" + s.user.toStdString()
           + " password=" + s.password.toStdString() + " dbname=" + database;
}

// The whole result at once, as Qt's PostgreSQL driver takes it; numbers
// parsed from their text, texts and dates taken as they come.
qint64 scanPostgresRaw(PGconn *conn, qint64 &rows)
{
    PGresult *res = PQexec(conn, benchdb::ScanSql);
    qint64 sum = 0;
    rows = PQntuples(res);
    for (int r = 0; r < rows; ++r) {
        sum += std::strtoll(PQgetvalue(res, r, 0), nullptr, 10);
        for (int c : {1, 2, 4})
            sum += PQgetlength(res, r, c) + PQgetvalue(res, r, c)[0];
        sum += qint64(std::strtod(PQgetvalue(res, r, 3), nullptr));
        sum += std::strtoll(PQgetvalue(res, r, 5), nullptr, 10);
    }
    PQclear(res);
    return sum;
}

void reportScan(benchmark::State &state, double ours, double raw, qint64 rows)
{
    const double n = double(state.iterations());
    state.counters["rows"] = double(rows);
    state.counters["raw_ms"] = raw / n * 1e3;
    state.counters["x_raw"] = ours / raw;
}

void BM_ScanSqlite(benchmark::State &state)
{
    const QString file = benchdb::sqliteFile(g_rows);
    Desk desk(QStringLiteral("scan_sqlite"), QStringLiteral("QSQLITE"), file);
    double ours = 0, raw = 0, model = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        qint64 oursRows = 0, rawRows = 0, modelRows = 0;
        const auto t0 = Clock::now();
        const qint64 a = scanClientDataSet(desk, oursRows);
        const auto t1 = Clock::now();
        const qint64 b = scanSqliteRaw(file, rawRows);
        const auto t2 = Clock::now();
        const qint64 c = scanTableModel(desk, modelRows);
        const auto t3 = Clock::now();
        if (oursRows != g_rows || rawRows != g_rows || modelRows != g_rows)
            state.SkipWithError("a scan missed rows");
        benchmark::DoNotOptimize(a + b + c);
        state.SetIterationTime(seconds(t0, t1));
        ours += seconds(t0, t1);
        raw += seconds(t1, t2);
        model += seconds(t2, t3);
        rows = oursRows;
    }
    reportScan(state, ours, raw, rows);
    state.counters["model_ms"] = model / double(state.iterations()) * 1e3;
    state.counters["model_x"] = model / ours;
}
BENCHMARK(BM_ScanSqlite)->Name("Scan/sqlite")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScanPostgres(benchmark::State &state)
{
    benchdb::createPostgresDatabase(QStringLiteral("scan"));
    Desk desk(QStringLiteral("scan_pg"), QStringLiteral("QPSQL"), QStringLiteral("scan"));
    benchdb::fillPostgres(desk.name, g_rows);
    PGconn *conn = PQconnectdb(conninfo(benchdb::postgresServer(), "scan").c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        state.SkipWithError(PQerrorMessage(conn));
        PQfinish(conn);
        return;
    }
    double ours = 0, raw = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        qint64 oursRows = 0, rawRows = 0;
        const auto t0 = Clock::now();
        const qint64 a = scanClientDataSet(desk, oursRows);
        const auto t1 = Clock::now();
        const qint64 b = scanPostgresRaw(conn, rawRows);
        const auto t2 = Clock::now();
        if (oursRows != g_rows || rawRows != g_rows)
            state.SkipWithError("a scan missed rows");
        benchmark::DoNotOptimize(a + b);
        state.SetIterationTime(seconds(t0, t1));
        ours += seconds(t0, t1);
        raw += seconds(t1, t2);
        rows = oursRows;
    }
    PQfinish(conn);
    reportScan(state, ours, raw, rows);
}
BENCHMARK(BM_ScanPostgres)->Name("Scan/postgres")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Changes qty of every record (not timed).
void changeEveryRecord(ClientDataSet &ds)
{
    Field *qty = ds.FieldByName(QStringLiteral("qty"));
    for (ds.First(); !ds.Eof(); ds.Next()) {
        ds.Edit();
        qty->setValue(qty->asInteger() + 1);
        ds.Post();
    }
}

// The floor: one prepared UPDATE by key per row, in one transaction, writing
// the values the dataset wrote.
bool updateByKey(QSqlDatabase db, const std::vector<std::pair<int, int>> &rows)
{
    if (!db.transaction())
        return false;
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("UPDATE item SET qty = ? WHERE id = ?")))
        return false;
    for (const auto &[id, qty] : rows) {
        q.bindValue(0, qty);
        q.bindValue(1, id);
        if (!q.exec() || q.numRowsAffected() != 1)
            return false;
    }
    return db.commit();
}

bool updateByKeyRaw(const QString &file, const std::vector<std::pair<int, int>> &rows)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return false;
    sqlite3_stmt *stmt = nullptr;
    bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK
              && sqlite3_prepare_v2(db, "UPDATE item SET qty = ? WHERE id = ?", -1, &stmt, nullptr) == SQLITE_OK;
    for (size_t i = 0; ok && i < rows.size(); ++i) {
        sqlite3_reset(stmt);
        sqlite3_bind_int(stmt, 1, rows[i].second);
        sqlite3_bind_int(stmt, 2, rows[i].first);
        ok = sqlite3_step(stmt) == SQLITE_DONE && sqlite3_changes(db) == 1;
    }
    sqlite3_finalize(stmt);
    ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    sqlite3_close(db);
    return ok;
}

std::vector<std::pair<int, int>> keysAndQty(ClientDataSet &ds)
{
    std::vector<std::pair<int, int>> rows;
    Field *id = ds.FieldByName(QStringLiteral("id"));
    Field *qty = ds.FieldByName(QStringLiteral("qty"));
    for (ds.First(); !ds.Eof(); ds.Next())
        rows.emplace_back(id->asInteger(), qty->asInteger());
    return rows;
}

void applyAgainstFloor(benchmark::State &state, const Desk &ours, const Desk &floor, const QString &rawFile)
{
    auto ds = ours.dataSet("SELECT * FROM item ORDER BY id");
    ds->Open();
    double mine = 0, floorTime = 0, rawTime = 0;
    for (auto _ : state) {
        changeEveryRecord(*ds);
        const std::vector<std::pair<int, int>> rows = keysAndQty(*ds);
        const auto t0 = Clock::now();
        const int refused = ds->ApplyUpdates(-1);
        const auto t1 = Clock::now();
        const bool floorOk = updateByKey(floor.db(), rows);
        const auto t2 = Clock::now();
        const bool rawOk = rawFile.isEmpty() || updateByKeyRaw(rawFile, rows);
        const auto t3 = Clock::now();
        if (refused != 0 || ds->ChangeCount() != 0 || int(rows.size()) != g_applyRows)
            state.SkipWithError("the apply refused records");
        if (!floorOk || !rawOk)
            state.SkipWithError("the floor's UPDATE failed");
        state.SetIterationTime(seconds(t0, t1));
        mine += seconds(t0, t1);
        floorTime += seconds(t1, t2);
        rawTime += seconds(t2, t3);
    }
    const double n = double(state.iterations());
    state.counters["rows"] = g_applyRows;
    state.counters["floor_ms"] = floorTime / n * 1e3;
    state.counters["x_floor"] = mine / floorTime;
    if (!rawFile.isEmpty())
        state.counters["raw_ms"] = rawTime / n * 1e3;
}

void BM_ApplySqlite(benchmark::State &state)
{
    const Desk ours(QStringLiteral("apply_sqlite"), QStringLiteral("QSQLITE"),
                    benchdb::freshSqliteFile(QStringLiteral("apply"), g_applyRows));
    const Desk floor(QStringLiteral("apply_sqlite_floor"), QStringLiteral("QSQLITE"),
                     benchdb::freshSqliteFile(QStringLiteral("apply_floor"), g_applyRows));
    const QString raw = benchdb::freshSqliteFile(QStringLiteral("apply_raw"), g_applyRows);
    applyAgainstFloor(state, ours, floor, raw);
}
BENCHMARK(BM_ApplySqlite)->Name("Apply/sqlite")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ApplyPostgres(benchmark::State &state)
{
    benchdb::createPostgresDatabase(QStringLiteral("apply"));
    benchdb::createPostgresDatabase(QStringLiteral("apply_floor"));
    const Desk ours(QStringLiteral("apply_pg"), QStringLiteral("QPSQL"), QStringLiteral("apply"));
    const Desk floor(QStringLiteral("apply_pg_floor"), QStringLiteral("QPSQL"), QStringLiteral("apply_floor"));
    benchdb::fillPostgres(ours.name, g_applyRows);
    benchdb::fillPostgres(floor.name, g_applyRows);
    applyAgainstFloor(state, ours, floor, QString());
}
BENCHMARK(BM_ApplyPostgres)->Name("Apply/postgres")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

qint64 heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
}

// VmRSS or VmHWM of this process in bytes.
qint64 statusBytes(const char *key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, length, key) == 0)
            return std::atoll(line.c_str() + length + 1) * 1024;
    return 0;
}

void BM_MemorySqlite(benchmark::State &state)
{
    const QString file = benchdb::sqliteFile(g_rows);
    Desk desk(QStringLiteral("memory_sqlite"), QStringLiteral("QSQLITE"), file);
    qint64 held = 0, peak = 0;
    for (auto _ : state) {
        malloc_trim(0);
        {
            std::ofstream clear("/proc/self/clear_refs");
            clear << "5";  // the peak resident size starts again from now
        }
        const qint64 heapBefore = heapInUse();
        const qint64 rssBefore = statusBytes("VmRSS:");
        auto ds = desk.dataSet(benchdb::ScanSql);
        ds->Open();
        held = heapInUse() - heapBefore;
        peak = statusBytes("VmHWM:") - rssBefore;
        if (ds->RecordCount() != g_rows)
            state.SkipWithError("the dataset missed rows");
    }
    const double fileBytes = double(QFileInfo(file).size());
    state.counters["rows"] = g_rows;
    state.counters["file_per_row"] = fileBytes / g_rows;
    state.counters["heap_per_row"] = double(held) / g_rows;
    state.counters["heap_x_file"] = double(held) / fileBytes;
    state.counters["peak_rss_per_row"] = double(peak) / g_rows;
    state.counters["peak_x_file"] = double(peak) / fileBytes;
}
BENCHMARK(BM_MemorySqlite)->Name("Memory/sqlite")->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    benchdb::takeOption(argc, argv, "--rows", g_rows);
    benchdb::takeOption(argc, argv, "--apply-rows", g_applyRows);
    if (g_rows < 1 || g_applyRows < 1) {
        std::fprintf(stderr, "bench_data: --rows and --apply-rows take a count of at least 1\n");
        return 2;
    }
    return benchdb::runBenchmarks(argc, argv, "bench_data");
}
