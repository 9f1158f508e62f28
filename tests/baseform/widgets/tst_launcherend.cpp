// The launcher's end command sent the moment a launched program's window
// appears, on a real X server: this test plays the launcher with the
// stand-in rvx_send_setap, which finds the window by its class name. The
// command may then arrive while the program still works through its
// start-up, before its event loop runs; it must end the program all the same.
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#ifndef RVX_SEND_SETAP
#error "RVX_SEND_SETAP: path of the stand-in launcher"
#endif

namespace {

#ifndef RVX_LAUNCHEREND_RUNS
#define RVX_LAUNCHEREND_RUNS 100
#endif
constexpr int Runs = RVX_LAUNCHEREND_RUNS;
const QString WindowClass = QStringLiteral("RVXEND");

// rvx_send_setap --class WindowClass 0: true once a window got it.
bool sendEnd()
{
    QProcess tool;
    tool.start(QStringLiteral(RVX_SEND_SETAP), {QStringLiteral("--class"), WindowClass, QStringLiteral("0")});
    return tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// One launched run: start the program, send 0 as soon as its window is
// there, and wait for the end. Empty when it ended normally, else why not.
QString launchAndEnd(const QString &program, const QString &startup)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BASEDEMO_STARTUP"), startup);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, {"USER01", "PW", "王小明", "D1", "", WindowClass, "結束測試", "X8"});
    if (!process.waitForStarted())
        return QStringLiteral("did not start");
    // Ask again every few milliseconds: each try is an X client of its own,
    // and a storm of them can fill the X server's queue of connections, so
    // that the program itself cannot connect.
    bool sent = false;
    for (int round = 0; round < 2000 && !sent && !process.waitForFinished(5); ++round)
        sent = sendEnd();
    if (!sent) {
        process.kill();
        process.waitForFinished();
        return process.exitStatus() == QProcess::NormalExit ? QStringLiteral("ended before its window was told")
                                                            : QStringLiteral("no window to send to");
    }
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return QStringLiteral("still running 10 s after the end command");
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
        for (int run = 1; run <= Runs && failures.size() < 3; ++run) {
            const QString why = launchAndEnd(program, startup);
            if (!why.isEmpty())
                failures.append(QStringLiteral("run %1: %2").arg(run).arg(why));
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
    }
};

QTEST_GUILESS_MAIN(TestLauncherEnd)
#include "tst_launcherend.moc"
