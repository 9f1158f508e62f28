// Test helper: one program of the family writing to a shared Action.Log.
//   rvx_actionlog_writer LOG COUNT TAG [START_MS]
// waits until START_MS (milliseconds since the epoch) so several writers
// start together, trims the log as a starting program does, then writes
// COUNT entries "寫入測試 TAG n".
//   rvx_actionlog_writer --trimmer LOG START_MS STOPFILE
// from START_MS on trims the log over and over until STOPFILE exists, then
// prints how many of its trims replaced the log.
#include "baseform/ActionLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QThread>

#include <cstdio>
#include <sys/stat.h>

namespace {

void waitUntil(qint64 start)
{
    while (QDateTime::currentMSecsSinceEpoch() < start)
        QThread::usleep(200);
}

ino_t inodeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

int trimmer(const QString &log, qint64 start, const QString &stopFile)
{
    waitUntil(start);
    int replaced = 0;
    while (!QFile::exists(stopFile)) {
        const ino_t before = inodeOf(log);
        TrimActionLog();
        replaced += before != inodeOf(log) ? 1 : 0;
    }
    std::printf("%d\n", replaced);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args.at(1) == QLatin1String("--trimmer")) {
        SetActionLogPath(args.at(2));
        return trimmer(args.at(2), args.at(3).toLongLong(), args.at(4));
    }
    if (args.size() < 4)
        return 2;
    SetActionLogPath(args.at(1));
    const int count = args.at(2).toInt();
    if (args.size() > 4)
        waitUntil(args.at(4).toLongLong());
    TrimActionLog();
    for (int n = 1; n <= count; ++n)
        WriteActionLog(QStringLiteral("寫入測試 %1 %2").arg(args.at(3)).arg(n));
    return 0;
}
