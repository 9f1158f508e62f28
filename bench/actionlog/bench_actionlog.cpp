#include "baseform/ActionLog.h"
#include "platform/Cp950.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

void BM_WriteActionLog(benchmark::State &state)
{
    const QString log = folder().filePath(QStringLiteral("single.log"));
    SetActionLogPath(log);
    const QString msg = QStringLiteral("錯誤: 程式執行錯誤 (SenderClassName: \"TFORM_RPT\", Message: \"x\")");
    for (auto _ : state)
        WriteActionLog(msg);
    QFile::remove(log);
    SetActionLogPath(QString());
}
BENCHMARK(BM_WriteActionLog);

// Eight programs released at the same instant (one pipe closed under all of
// them), each writing 500 entries; then every line is checked.
void BM_EightProcessesAtOnce(benchmark::State &state)
{
    const int writers = 8, entries = 500;
    const QString log = folder().filePath(QStringLiteral("shared.log"));
    SetActionLogPath(log);
    qint64 lost = 0, torn = 0;
    for (auto _ : state) {
        QFile::remove(log);
        int gate[2];
        if (pipe(gate) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        QList<pid_t> children;
        for (int w = 0; w < writers; ++w) {
            const pid_t pid = fork();
            if (pid == 0) {
                ::close(gate[1]);
                char c;
                while (read(gate[0], &c, 1) > 0) {
                }
                for (int n = 1; n <= entries; ++n)
                    WriteActionLog(QStringLiteral("寫入測試 W%1 %2").arg(w).arg(n));
                _exit(0);
            }
            children.append(pid);
        }
        ::close(gate[0]);
        ::close(gate[1]);  // go
        for (pid_t pid : children)
            waitpid(pid, nullptr, 0);

        state.PauseTiming();
        QFile file(log);
        QByteArray bytes;
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        static const QRegularExpression shape(
            QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d \\S+ - 寫入測試 (W\\d \\d+)$"));
        QSet<QString> seen;
        for (const QByteArray &line : bytes.split('\n')) {
            if (line.isEmpty())
                continue;
            const QRegularExpressionMatch m =
                line.endsWith('\r') ? shape.match(cp950::decode(line.chopped(1))) : QRegularExpressionMatch();
            if (m.hasMatch())
                seen.insert(m.captured(1));
            else
                ++torn;
        }
        lost += writers * entries - seen.size();
        state.ResumeTiming();
    }
    state.counters["lost"] = benchmark::Counter(double(lost), benchmark::Counter::kAvgIterations);
    state.counters["torn"] = benchmark::Counter(double(torn), benchmark::Counter::kAvgIterations);
    SetActionLogPath(QString());
}
BENCHMARK(BM_EightProcessesAtOnce)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
