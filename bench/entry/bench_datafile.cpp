// Writing and reading a generated application of 100,000 item rows. Each
// result carries "x_floor": its time as a multiple of the floor, Qt's CP950
// converter alone on the same text (encoding for the writer, decoding for
// the reader). The goal is at most 1 for both. Writing is the form to the
// file's bytes, reading the file's bytes to the form (strict decoding, line
// split, reader). BM_Dump is rvxtool dump, the file's bytes to its JSON,
// against the same decoding floor; BM_DumpProcess the whole rvxtool dump
// process against `iconv -f CP950 -t UTF-8` on the same file ("x_iconv",
// goal at most 1.5) and its peak memory as a multiple of the file's size
// ("peak_x_file", goal at most 2).
#include "BenchAllocator.h"
#include "FileDump.h"
#include "entry/DataFile.h"
#include "entry/EntryModel.h"
#include "platform/Cp950.h"

#include <benchmark/benchmark.h>

#include <QStringDecoder>
#include <QStringEncoder>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <optional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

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

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// The floor: the CP950 converter alone, without the strict checks around it.
QByteArray converterEncode(const QString &text)
{
    QStringEncoder encoder("windows-950");
    return encoder.encode(text);
}

QString converterDecode(const QByteArray &bytes)
{
    QStringDecoder decoder("windows-950");
    return decoder.decode(bytes);
}

// Every iteration runs `work` on what `prepare` made and then `floor`, so a
// machine under load slows both alike and the ratio of the sums stays fair.
// Preparing, checking the product with `right` and freeing the products
// are not timed.
template <typename Prepare, typename Work, typename Right, typename Floor>
void againstFloor(benchmark::State &state, Prepare prepare, Work work, Right right, Floor floor)
{
    double workSeconds = 0;
    double floorSeconds = 0;
    for (auto _ : state) {
        auto input = prepare();
        const auto t0 = Clock::now();
        const auto product = work(input);
        const auto t1 = Clock::now();
        const auto plain = floor();
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(plain);
        workSeconds += seconds(t0, t1);
        floorSeconds += seconds(t1, t2);
        if (!right(input, product))
            state.SkipWithError("wrong result");
    }
    state.counters["x_floor"] = workSeconds / floorSeconds;
    state.counters["floor_ms"] = floorSeconds / double(state.iterations()) * 1e3;
    state.counters["bytes"] = double(fileBytes().size());
}

void BM_EncodeFloor(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(converterEncode(fileText()));
}

void BM_DecodeFloor(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(converterDecode(fileBytes()));
}

void BM_Write(benchmark::State &state)
{
    EntryModel form;
    fill(form);
    againstFloor(
        state, [&form] { return &form; },
        [](const EntryModel *f) { return datafile::encodeLines(datafile::buildLines(*f)); },
        [](const EntryModel *, const QByteArray &bytes) { return bytes == fileBytes(); },
        [] { return converterEncode(fileText()); });
}

void BM_Read(benchmark::State &state)
{
    againstFloor(
        state, [] { return std::make_unique<EntryModel>(); },
        [](const std::unique_ptr<EntryModel> &form) {
            // As the load command does: the lines stay in the line buffer.
            form->lineBuffer().assign(cp950::decodeLines(fileBytes()));
            datafile::read(*form);
            return 0;
        },
        [](const std::unique_ptr<EntryModel> &form, int) { return form->grid().itemRowCount() == kRows; },
        [] { return converterDecode(fileBytes()); });
}

// rvxtool dump: the file's bytes to the JSON it prints.
void BM_Dump(benchmark::State &state)
{
    againstFloor(
        state, [] { return 0; }, [](int) { return rvxtool::dumpFile(fileBytes()); },
        [](int, const rvxtool::Dump &dump) { return !dump.formatError && dump.json.size() > fileBytes().size() / 3; },
        [] { return converterDecode(fileBytes()); });
}

// A program run with its output thrown away: its wall time, or nothing
// when it could not be started or failed.
std::optional<double> runProgram(std::vector<QByteArray> args)
{
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto t0 = Clock::now();
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return std::nullopt;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return seconds(t0, Clock::now());
}

// The peak memory of a run of `args`, in bytes, as /usr/bin/time reports
// it: its child starts from a small process, whereas a child of this one
// would count this process's memory as its own until it runs the program.
std::optional<double> peakMemory(const std::vector<QByteArray> &args, const QString &report)
{
    std::vector<QByteArray> timed{"/usr/bin/time", "-f", "%M", "-o", report.toLocal8Bit()};
    timed.insert(timed.end(), args.begin(), args.end());
    if (!runProgram(timed))
        return std::nullopt;
    QFile file(report);
    bool ok = file.open(QIODevice::ReadOnly);
    const double kilobytes = file.readAll().trimmed().toDouble(&ok);
    return ok ? std::optional<double>(kilobytes * 1024) : std::nullopt;
}

// rvxtool dump as a process, against iconv on the same file in the same
// iteration.
void BM_DumpProcess(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("BIG.RVX"));
    datafile::writeFileAtomic(path, fileBytes());
    const std::vector<QByteArray> dump{RVXTOOL_PATH, "dump", path.toLocal8Bit()};
    const std::vector<QByteArray> iconv{"iconv", "-f", "CP950", "-t", "UTF-8", path.toLocal8Bit()};
    double ours = 0;
    double floor = 0;
    for (auto _ : state) {
        const auto dumpSeconds = runProgram(dump);
        const auto iconvSeconds = runProgram(iconv);
        if (!dumpSeconds || !iconvSeconds) {
            state.SkipWithError("rvxtool or iconv failed");
            return;
        }
        ours += *dumpSeconds;
        floor += *iconvSeconds;
    }
    state.counters["x_iconv"] = ours / floor;
    state.counters["iconv_ms"] = floor / double(state.iterations()) * 1e3;
    if (const auto peak = peakMemory(dump, dir.filePath(QStringLiteral("peak"))))
        state.counters["peak_x_file"] = *peak / double(fileBytes().size());
}

} // namespace

BENCHMARK(BM_EncodeFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dump)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DumpProcess)->Unit(benchmark::kMillisecond)->Iterations(20);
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
        benchmark::DoNotOptimize(cp950::decodeLines(fileBytes()));
}
void BM_Read_ReadLines(benchmark::State &state)
{
    const QStringList lines = cp950::decodeLines(fileBytes());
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
RVX_BENCHMARK_MAIN()
