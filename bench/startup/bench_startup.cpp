// Start-up of the entry program: from process start to its main window
// shown (the program reports "shown" once the window's first paint has been
// done and flushed, see src/baseform/widgets/ShowProbe.h), against a bare Qt program
// that shows an empty main window and the same with one Chinese label (the
// floor of a window whose text is Chinese: the font system's start). All
// run on the offscreen platform; the time to exit is not counted.
//
// BM_Rvx3401AgainstFloors starts the three programs in turn in every
// iteration, so a machine under load slows them alike, and reports
// rvx3401's median as a multiple of each floor's median: "x_label" (the
// goal is at most 1.3) and "x_bare". BM_Rvx3402AgainstFloors does the same
// for the register, on an SQLite register of its own in a temporary folder
// (made by its first start, before the timed runs).
#include "BenchAllocator.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// Seconds from the start of `program` until it reports its window shown;
// nothing when it does not.
std::optional<double> secondsUntilShown(const char *program)
{
    static QTemporaryDir folder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The register's database (the others do not read it).
    env.insert(QStringLiteral("RVX3402_DB"), folder.filePath(QStringLiteral("register.sqlite")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("RVX_EXIT_AFTER_SHOW"), QStringLiteral("1"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(QString::fromUtf8(program), QStringList());
    bool shown = false;
    while (!shown && process.waitForReadyRead(30000))
        shown = process.readAllStandardOutput().contains("shown");
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    process.waitForFinished(30000);
    if (!shown)
        return std::nullopt;
    return seconds;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void startUntilShown(benchmark::State &state, const char *program)
{
    for (auto _ : state) {
        const std::optional<double> seconds = secondsUntilShown(program);
        if (!seconds) {
            state.SkipWithError("the program did not report its window shown");
            return;
        }
        state.SetIterationTime(*seconds);
    }
}

void BM_BareQtWindow(benchmark::State &state) { startUntilShown(state, BARE_WINDOW_PATH); }
void BM_BareQtWindowChineseLabel(benchmark::State &state) { startUntilShown(state, BARE_LABEL_PATH); }
void BM_Rvx3401(benchmark::State &state) { startUntilShown(state, RVX3401_PATH); }

void againstFloors(benchmark::State &state, const char *program)
{
    // The first start may make what later ones find (the register's tables).
    if (!secondsUntilShown(program)) {
        state.SkipWithError("the program did not report its window shown");
        return;
    }
    std::vector<double> bare, label, rvx;
    for (auto _ : state) {
        const std::optional<double> b = secondsUntilShown(BARE_WINDOW_PATH);
        const std::optional<double> l = secondsUntilShown(BARE_LABEL_PATH);
        const std::optional<double> r = secondsUntilShown(program);
        if (!b || !l || !r) {
            state.SkipWithError("a program did not report its window shown");
            return;
        }
        bare.push_back(*b);
        label.push_back(*l);
        rvx.push_back(*r);
        state.SetIterationTime(*r);
    }
    state.counters["x_label"] = median(rvx) / median(label);
    state.counters["x_bare"] = median(rvx) / median(bare);
    state.counters["label_ms"] = median(label) * 1e3;
    state.counters["bare_ms"] = median(bare) * 1e3;
}

void BM_Rvx3401AgainstFloors(benchmark::State &state) { againstFloors(state, RVX3401_PATH); }
void BM_Rvx3402AgainstFloors(benchmark::State &state) { againstFloors(state, RVX3402_PATH); }

} // namespace

BENCHMARK(BM_BareQtWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_BareQtWindowChineseLabel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_Rvx3401)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_Rvx3401AgainstFloors)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(31);
BENCHMARK(BM_Rvx3402AgainstFloors)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(31);

RVX_BENCHMARK_MAIN()
