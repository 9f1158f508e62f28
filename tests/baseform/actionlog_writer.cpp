// Test helper: one program of the family writing to a shared Action.Log.
//   rvx_actionlog_writer LOG COUNT TAG [START_MS]
// waits until START_MS (milliseconds since the epoch) so several writers
// start together, trims the log as a starting program does, then writes
// COUNT entries "寫入測試 TAG n".
#include "baseform/ActionLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    SetActionLogPath(args.at(1));
    const int count = args.at(2).toInt();
    if (args.size() > 4) {
        const qint64 start = args.at(4).toLongLong();
        while (QDateTime::currentMSecsSinceEpoch() < start)
            QThread::usleep(200);
    }
    TrimActionLog();
    for (int n = 1; n <= count; ++n)
        WriteActionLog(QStringLiteral("寫入測試 %1 %2").arg(args.at(3)).arg(n));
    return 0;
}
