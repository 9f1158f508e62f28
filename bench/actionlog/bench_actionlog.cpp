#include "BenchAllocator.h"
#include "baseform/ActionLog.h"
#include "platform/Cp950.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Made on first use and deleted by the static's destructor at normal exit. The benchmarks call it
// before forking, so children share the parent's folder.
QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

void BM_WriteActionLog(benchmark::State &state)
{
    const QString log = folder().filePath(QStringLiteral("single.log"));
    SetActionLogPath(log);
    // Chinese and ASCII are mixed, so converting the text for the CP950 log is part of the
    // measured time.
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
        // Without this, entries of the previous round would hide losses in this one. The writers
        // also start with no file, so creating it is part of the race.
        QFile::remove(log);
        int gate[2];
        if (pipe(gate) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        QList<pid_t> children;
        for (int w = 0; w < writers; ++w) {
            const pid_t pid = fork();
            // A child must close its own copy of the write end: read returns 0 only when no
            // process holds one, so a kept copy would block it forever.
            if (pid == 0) {
                ::close(gate[1]);
                char c;
                while (read(gate[0], &c, 1) > 0) {
                }
                for (int n = 1; n <= entries; ++n)
                    WriteActionLog(QStringLiteral("寫入測試 W%1 %2").arg(w).arg(n));
                // _exit skips static destructors; a plain exit would let the first finished child
                // delete the temporary folder the others still write in.
                _exit(0);
            }
            children.append(pid);
        }
        ::close(gate[0]);
        ::close(gate[1]);  // go
        // The measured time runs from the forks to the end of the slowest writer; reading and
        // checking the file is left out.
        for (pid_t pid : children)
            waitpid(pid, nullptr, 0);

        state.PauseTiming();
        QFile file(log);
        QByteArray bytes;
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        // The capture, such as "W3 17", identifies one entry by writer and number. The anchors
        // reject a line with two entries run together or a piece missing.
        static const QRegularExpression shape(
            QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d \\S+ - 寫入測試 (W\\d \\d+)$"));
        QSet<QString> seen;
        // Splitting the raw bytes is sound before decoding, because no CP950 double-byte character
        // contains the newline byte.
        for (const QByteArray &line : bytes.split('\n')) {
            if (line.isEmpty())
                continue;
            // Lines end in CR LF, so after the split a whole line still ends in CR. One without it
            // gets an empty match and counts as torn.
            const QRegularExpressionMatch m =
                line.endsWith('\r') ? shape.match(cp950::decode(line.chopped(1))) : QRegularExpressionMatch();
            if (m.hasMatch())
                seen.insert(m.captured(1));
            else
                ++torn;
        }
        // 8 writers with 500 entries make 4000; 3990 distinct ones give 10 lost. The set counts a
        // repeated entry once, and a mangled entry counts as both torn and lost.
        lost += writers * entries - seen.size();
        state.ResumeTiming();
    }
    state.counters["lost"] = benchmark::Counter(double(lost), benchmark::Counter::kAvgIterations);
    state.counters["torn"] = benchmark::Counter(double(torn), benchmark::Counter::kAvgIterations);
    SetActionLogPath(QString());
}
BENCHMARK(BM_EightProcessesAtOnce)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same eight programs while a ninth trims the log over and over (it
// starts full, 3000 lines). A trim removes only the oldest lines, so of each
// writer's entries those kept must be its last ones: a gap is an entry lost.
void BM_EightProcessesWhileANinthTrims(benchmark::State &state)
{
    const int writers = 8, entries = 500;
    const QString log = folder().filePath(QStringLiteral("trimmed.log"));
    SetActionLogPath(log);
    qint64 lost = 0, torn = 0, trims = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            QFile file(log);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                state.SkipWithError("log");
                return;
            }
            // Filling up to the limit means that the writers' first entries already push the log
            // over it, giving the trimmer work from the start.
            for (int n = 1; n <= ActionLogMaxLines; ++n)
                file.write(QByteArray("2026/01/02 03:04:05 old - line\r\n"));
        }
        state.ResumeTiming();
        int gate[2], stop[2], counted[2];
        if (pipe(gate) != 0 || pipe(stop) != 0 || pipe(counted) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        const pid_t trimmer = fork();
        if (trimmer == 0) {
            ::close(gate[1]);
            ::close(stop[1]);
            ::close(counted[0]);
            char c;
            while (read(gate[0], &c, 1) > 0) {
            }
            // Set only after the gate opens. From here an empty stop pipe makes read return -1 at
            // once instead of blocking, and end of file returns 0, which ends the loop below.
            fcntl(stop[0], F_SETFL, O_NONBLOCK);
            qint64 replaced = 0;
            const QByteArray path = QFile::encodeName(log);
            struct stat before, after;
            while (read(stop[0], &c, 1) < 0) {  // EOF once the writers are done
                const bool was = ::stat(path.constData(), &before) == 0;
                TrimActionLog();
                // A trim is counted only if the path leads to another inode afterwards, that is,
                // if a new file took the old one's place. Calls that leave the file in place add
                // nothing.
                replaced += was && ::stat(path.constData(), &after) == 0 && after.st_ino != before.st_ino;
            }
            const ssize_t sent = write(counted[1], &replaced, sizeof replaced);
            _exit(sent == sizeof replaced ? 0 : 1);
        }
        ::close(stop[0]);
        ::close(counted[1]);
        QList<pid_t> children;
        // These children inherit stop[1] too and hold it until they exit. The trimmer therefore
        // sees end of file only after every writer is gone and the parent has closed its own copy.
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
        ::close(stop[1]);
        // The read waits for the trimmer's total. If the trimmer dies without sending it, the read
        // meets end of file, since the parent closed counted[1] earlier, and trims stays
        // unchanged.
        qint64 replaced = 0;
        if (read(counted[0], &replaced, sizeof replaced) == sizeof replaced)
            trims += replaced;
        ::close(counted[0]);
        waitpid(trimmer, nullptr, 0);

        state.PauseTiming();
        QFile file(log);
        QByteArray bytes;
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        static const QRegularExpression shape(
            QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d \\S+ - 寫入測試 W(\\d) (\\d+)$"));
        QList<QList<int>> kept(writers);
        for (const QByteArray &line : bytes.split('\n')) {
            // The filler lines that survived the trims do not fit the pattern and would otherwise
            // count as torn.
            if (line.isEmpty() || line == "2026/01/02 03:04:05 old - line\r")
                continue;
            const QRegularExpressionMatch m =
                line.endsWith('\r') ? shape.match(cp950::decode(line.chopped(1))) : QRegularExpressionMatch();
            if (m.hasMatch())
                kept[m.captured(1).toInt()].append(m.captured(2).toInt());
            else
                ++torn;
        }
        // Lists are in file order, so the first number is the oldest entry kept. If it is 101,
        // then 500 - 101 + 1 = 400 entries should follow from there; 398 found means 2 lost. A
        // writer with no lines left adds nothing, as its entries may all have been trimmed.
        for (const QList<int> &numbers : kept)
            if (!numbers.isEmpty())
                lost += entries - numbers.first() + 1 - numbers.size();
        state.ResumeTiming();
    }
    state.counters["lost"] = benchmark::Counter(double(lost), benchmark::Counter::kAvgIterations);
    state.counters["torn"] = benchmark::Counter(double(torn), benchmark::Counter::kAvgIterations);
    state.counters["trims"] = benchmark::Counter(double(trims), benchmark::Counter::kAvgIterations);
    SetActionLogPath(QString());
}
BENCHMARK(BM_EightProcessesWhileANinthTrims)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    benchalloc::pin();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
