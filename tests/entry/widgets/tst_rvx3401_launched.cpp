// rvx3401 started by the menu launcher on a real X server: this test plays
// the launcher. It starts the program with eight parameters, finds its
// window by class name, reads its caption, drives it with WM_SETAP from
// this (another) process and reads the action log in the program's folder.
#include "platform/Cp950.h"
#include "platform/widgets/X11.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class tst_Rvx3401Launched : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void launchedProgramFollowsTheLauncher();
};

void tst_Rvx3401Launched::launchedProgramFollowsTheLauncher()
{
    QVERIFY(x11::available());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A copy of its own, so the Action.Log beside it is this test's alone.
    const QString program = dir.filePath(QStringLiteral("rvx3401"));
    QVERIFY(QFile::copy(QStringLiteral(RVX3401_PATH), program));
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);

    const QStringList params{"USER01", "PW", "王小明", "D1", "", "RVX3401", "復退運進口申請", "X8"};
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    // Started by a relative name: parameter 0 in the start entry is still the full path.
    process.setWorkingDirectory(dir.path());
    process.start(QStringLiteral("./rvx3401"), params);
    QVERIFY(process.waitForStarted());

    // The launcher finds the program's window by its class name.
    QList<quint32> windows;
    for (int round = 0; round < 200 && windows.isEmpty() && process.state() == QProcess::Running; ++round) {
        process.waitForFinished(50);
        windows = x11::findWindowsByClass(QStringLiteral("RVX3401"));
    }
    QCOMPARE(windows.size(), 1);  // the entry form; the second base form is never shown
    const quint32 window = windows.first();
    QCOMPARE(x11::windowClass(window), QStringLiteral("RVX3401"));
    QCOMPARE(x11::windowTitle(window), QStringLiteral("RVX3401 復退運進口申請      作業人員：王小明"));

    // Minimize, restore, re-align: the program goes on running.
    for (quint32 command : {1u, 2u, 1u, 3u, 4u}) {
        QVERIFY(x11::sendMessage(window, QStringLiteral("WM_SETAP"), command));
        QVERIFY(!process.waitForFinished(200));
    }
    // 0 ends it; destroying its forms writes the end entry.
    QVERIFY(x11::sendMessage(window, QStringLiteral("WM_SETAP"), 0));
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    QFile log(dir.filePath(QStringLiteral("Action.Log")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QStringList entries = cp950::decode(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The start entry, then one end entry from each of the two base forms.
    QCOMPARE(entries.size(), 3);
    QString start = QStringLiteral("rvx3401 - 動作: 程式執行 (ParamStr: ") + program + QLatin1Char(' ');
    for (const QString &p : params)
        start += p + QLatin1Char(' ');
    start += QLatin1Char(')');
    QCOMPARE(entries.first().mid(20), start);  // after "YYYY/MM/DD HH:NN:SS "
    for (qsizetype i = 1; i < entries.size(); ++i)
        QCOMPARE(entries[i].mid(20), QStringLiteral("rvx3401 - 動作: 程式結束"));
}

QTEST_MAIN(tst_Rvx3401Launched)
#include "tst_rvx3401_launched.moc"
