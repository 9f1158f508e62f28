// Writing and reading a generated application of 100,000 item rows. Each
// result carries "x_floor": its time as a multiple of the floor, the CP950
// converter alone on the same text (encoding for the writer, decoding for
// the reader). The goal is at most 3 for both.
#include "entry/DataFile.h"
#include "entry/EntryModel.h"
#include "platform/Cp950.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace {

constexpr int kRows = 100000;

void fill(EntryModel &form)
{
    form.codeBox("kind")->setValue(QStringLiteral("2"));
    form.field("imp_appl_cust")->setValue(QStringLiteral("AANB901234567890"));
    form.field("appl_regno")->setValue(QStringLiteral("12345678"));
    form.field("appl_name")->setValue(QStringLiteral("示範貿易股份有限公司"));
    form.codeBox("return_code")->setValue(QStringLiteral("4"));
    QList<QStringList> rows;
    rows.reserve(kRows);
    for (int r = 0; r < kRows; ++r) {
        const QString n = QString::number(r + 1);
        rows.append({n, QStringLiteral("BENB89012345") + n.right(4), QStringLiteral("847130000010"),
                     QStringLiteral("筆記型電腦"), QStringLiteral("14吋 規格說明"), QStringLiteral("NB-100"),
                     QStringLiteral("10"), QStringLiteral("SET"), r % 3 ? QString() : QStringLiteral("廠牌甲"),
                     QStringLiteral("25")});
    }
    form.grid().assignItemRows(rows);
}

const QString &fileText()
{
    static const QString text = [] {
        EntryModel form;
        fill(form);
        return datafile::buildLines(form).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    }();
    return text;
}

const QByteArray &fileBytes()
{
    static const QByteArray bytes = cp950::encode(fileText());
    return bytes;
}

// Best of a few runs of `work`, in seconds.
double bestOf(const std::function<void()> &work)
{
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

double encodeFloor()
{
    static const double seconds = bestOf([] { benchmark::DoNotOptimize(cp950::encode(fileText())); });
    return seconds;
}

double decodeFloor()
{
    static const double seconds = bestOf([] { benchmark::DoNotOptimize(cp950::decode(fileBytes())); });
    return seconds;
}

void report(benchmark::State &state, double total, double floor)
{
    state.counters["x_floor"] = total / double(state.iterations()) / floor;
    state.counters["bytes"] = double(fileBytes().size());
}

void BM_EncodeFloor(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(cp950::encode(fileText()));
}

void BM_DecodeFloor(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(cp950::decode(fileBytes()));
}

void BM_Write(benchmark::State &state)
{
    EntryModel form;
    fill(form);
    const double floor = encodeFloor();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const QByteArray bytes = datafile::encodeLines(datafile::buildLines(form));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(bytes);
        if (bytes != fileBytes())
            state.SkipWithError("writer output differs");
    }
    report(state, total, floor);
}

void BM_Read(benchmark::State &state)
{
    const double floor = decodeFloor();
    double total = 0;
    for (auto _ : state) {
        EntryModel form;
        const auto start = std::chrono::steady_clock::now();
        datafile::readLines(form, datafile::decodeLines(fileBytes()));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (form.grid().itemRowCount() != kRows)
            state.SkipWithError("wrong row count");
    }
    report(state, total, floor);
}

} // namespace

BENCHMARK(BM_EncodeFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond);
// The two halves of each, to see where the time goes.
namespace {
void BM_Write_BuildLines(benchmark::State &state)
{
    EntryModel form;
    fill(form);
    for (auto _ : state)
        benchmark::DoNotOptimize(datafile::buildLines(form));
}
void BM_Write_EncodeLines(benchmark::State &state)
{
    EntryModel form;
    fill(form);
    const QStringList lines = datafile::buildLines(form);
    for (auto _ : state)
        benchmark::DoNotOptimize(datafile::encodeLines(lines));
}
void BM_Read_DecodeLines(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(datafile::decodeLines(fileBytes()));
}
void BM_Read_ReadLines(benchmark::State &state)
{
    const QStringList lines = datafile::decodeLines(fileBytes());
    for (auto _ : state) {
        EntryModel form;
        datafile::readLines(form, lines);
    }
}
}
BENCHMARK(BM_Write_BuildLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_EncodeLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_DecodeLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_ReadLines)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
