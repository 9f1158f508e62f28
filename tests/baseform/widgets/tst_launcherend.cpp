// The launcher's end command sent the moment a launched program's window
// appears, on a real X server: this test plays the launcher with the
// stand-in rvx_send_setap, which looks every 3 ms for a visible window of the
// program's class and sends at first sight. The command may then arrive
// while the program still works through its start-up, before its event loop
// runs; it must end the program all the same.
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#ifndef RVX_SEND_SETAP
#error "RVX_SEND_SETAP: path of the stand-in launcher"
#endif

namespace {

#ifndef RVX_LAUNCHEREND_RUNS
#define RVX_LAUNCHEREND_RUNS 200
#endif
constexpr int Runs = RVX_LAUNCHEREND_RUNS;
const QString WindowClass = QStringLiteral("RVXEND");

// Where the threads of a running process stand, when gdb is there to say.
QString stacksOf(qint64 pid)
{
    const QString gdb = QStandardPaths::findExecutable(QStringLiteral("gdb"));
    if (gdb.isEmpty())
        return QStringLiteral("(no gdb to show them)");
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(gdb, {QStringLiteral("-batch"), QStringLiteral("-p"), QString::number(pid), QStringLiteral("-ex"),
                  QStringLiteral("thread apply all bt")});
    p.waitForFinished(60000);
    QStringList frames;
    for (const QString &line : QString::fromLocal8Bit(p.readAll()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1String("Thread")))
            frames.append(line);
    return frames.join(QLatin1Char('\n'));
}

// One launched run: start the program, send 0 as soon as its window is
// there, and wait for the end. Empty when it ended normally, else why not.
QString launchAndEnd(const QString &program, const QString &startup)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BASEDEMO_STARTUP"), startup);
    process.setProcessEnvironment(env);
    process.start(program, {"USER01", "PW", "王小明", "D1", "", WindowClass, "結束測試", "X8"});
    if (!process.waitForStarted())
        return QStringLiteral("did not start");
    // The stand-in launcher waits up to a minute for the window (a loaded
    // machine can take seconds to show it) and sends 0 the moment it is there.
    QProcess launcher;
    launcher.start(QStringLiteral(RVX_SEND_SETAP),
                   {QStringLiteral("--class"), WindowClass, QStringLiteral("0"), QStringLiteral("--visible"),
                    QStringLiteral("60000")});
    QElapsedTimer clock;
    clock.start();
    // Wait on both: a QProcess learns of its end only in its own waits.
    while (!launcher.waitForFinished(5) && !process.waitForFinished(5)) {
    }
    if (launcher.state() != QProcess::NotRunning) {  // the program ended first
        launcher.kill();
        launcher.waitForFinished();
    }
    const bool sent = launcher.exitStatus() == QProcess::NormalExit && launcher.exitCode() == 0;
    if (!sent) {
        if (process.state() == QProcess::NotRunning) {
            const QByteArray errors = process.readAllStandardError();
            // Refused by the X server under load: nothing the program could
            // have done about it, and not what this test is about.
            if (errors.contains("could not connect to display"))
                return QStringLiteral("retry");
            return process.exitStatus() == QProcess::NormalExit
                ? QStringLiteral("ended with status %1 before its window was told").arg(process.exitCode())
                : QStringLiteral("crashed after %1 ms, before its window was told: %2")
                      .arg(clock.elapsed())
                      .arg(QString::fromLocal8Bit(errors));
        }
        process.kill();
        process.waitForFinished();
        return QStringLiteral("no window to send to after %1 ms").arg(clock.elapsed());
    }
    // The program may have ended already, seen by the wait above (a finished
    // QProcess does not wait again).
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(30000)) {
        const QString stacks = stacksOf(process.processId());
        process.kill();
        process.waitForFinished();
        return QStringLiteral("still running 30 s after the end command; its threads:\n") + stacks;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("ended with status %1").arg(process.exitCode());
    return QString();
}

} // namespace

class TestLauncherEnd : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void endCommandAtOnceIsAlwaysObeyed_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("startup");  // basedemo's start-up step
        QTest::newRow("base form, events processed before the loop") << BASEDEMO_PATH << "events";
        QTest::newRow("base form, start-up dialog") << BASEDEMO_PATH << "dialog";
#ifdef RVX3401_PATH
        QTest::newRow("rvx3401") << RVX3401_PATH << "";
#endif
    }
    void endCommandAtOnceIsAlwaysObeyed()
    {
        QFETCH(QString, source);
        QFETCH(QString, startup);
        QVERIFY(m_dir.isValid());
        // A copy of its own, so the Action.Log beside it is this test's.
        const QString program = m_dir.filePath(QFileInfo(source).fileName());
        QFile::remove(program);
        QVERIFY(QFile::copy(source, program));
        QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);

        QStringList failures;
        // A lost command costs the wait for the end: stop after a few.
        int retries = 0;
        for (int run = 1; run <= Runs && failures.size() < 3; ++run) {
            QString why = launchAndEnd(program, startup);
            while (why == QLatin1String("retry") && ++retries <= 5) {
                qInfo("run %d: the X server refused the program's connection; launched again", run);
                why = launchAndEnd(program, startup);
            }
            if (!why.isEmpty())
                failures.append(QStringLiteral("run %1: %2").arg(run).arg(why));
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
    }
};

QTEST_GUILESS_MAIN(TestLauncherEnd)
#include "tst_launcherend.moc"
