// Start-up of the entry program: from process start to its main window
// shown (the program reports "shown" once the window's first paint has been
// done and flushed, see app/rvx3401/ShowProbe.h), against a bare Qt program
// that shows an empty main window and the same with one Chinese label. All run on the offscreen platform; the time
// to exit is not counted.
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <benchmark/benchmark.h>

namespace {

void startUntilShown(benchmark::State &state, const char *program)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("RVX_EXIT_AFTER_SHOW"), QStringLiteral("1"));
    for (auto _ : state) {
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
        if (!shown) {
            state.SkipWithError("the program did not report its window shown");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_BareQtWindow(benchmark::State &state) { startUntilShown(state, BARE_WINDOW_PATH); }
void BM_BareQtWindowChineseLabel(benchmark::State &state) { startUntilShown(state, BARE_LABEL_PATH); }
void BM_Rvx3401(benchmark::State &state) { startUntilShown(state, RVX3401_PATH); }

} // namespace

BENCHMARK(BM_BareQtWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_BareQtWindowChineseLabel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_Rvx3401)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

BENCHMARK_MAIN();
