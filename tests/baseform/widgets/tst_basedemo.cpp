// A base-form program started by the launcher on a real X server: this test
// plays the launcher. It starts the program with eight parameters, reads its
// window class, drives it with WM_SETAP from this (another) process and reads
// the action log in the program's folder.
#include "baseform/ActionLog.h"
#include "platform/Cp950.h"
#include "platform/widgets/X11.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class tst_BaseDemo : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_program;

    // A started program and the lines it reported on stdout.
    struct Run {
        QProcess process;
        QStringList lines;

        // Waits for a reported line (from index `from` on) that starts with
        // `prefix`; returns the rest of it, empty when the program ended first.
        QString waitFor(const QString &prefix, qsizetype from = 0)
        {
            for (int round = 0; round < 200; ++round) {
                while (process.canReadLine())
                    lines.append(QString::fromUtf8(process.readLine()).chopped(1));
                for (qsizetype i = from; i < lines.size(); ++i)
                    if (lines[i].startsWith(prefix))
                        return lines[i].mid(prefix.size());
                if (process.state() != QProcess::Running)
                    break;
                process.waitForReadyRead(100);
            }
            return QString();
        }
    };

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(x11::available());
        QVERIFY(m_dir.isValid());
        // A copy of its own, so its Action.Log is this test's alone.
        m_program = m_dir.filePath("basedemo");
        QVERIFY(QFile::copy(QStringLiteral(BASEDEMO_PATH), m_program));
        QFile::setPermissions(m_program, QFile::permissions(m_program) | QFile::ExeOwner);
    }

    void launchedProgramObeysTheLauncher()
    {
        const QStringList params{"USER01", "PW", "王小明", "D1", "", "RVX3401", "退運貨物申請", "X8"};
        Run run;
        run.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run.process.start(m_program, params);
        QVERIFY(run.process.waitForStarted());

        QCOMPARE(run.waitFor("caption "), QString("RVX3401 退運貨物申請      作業人員：王小明"));
        const quint32 window = run.waitFor("window ").toUInt();
        QVERIFY(window != 0);
        QCOMPARE(x11::windowClass(window), QString("RVX3401"));
        QCOMPARE(x11::windowTitle(window), QString("RVX3401 退運貨物申請      作業人員：王小明"));
        QVERIFY(x11::findWindowsByClass("RVX3401").contains(window));

        // 1 minimizes, 2 and 3 restore, 4 re-aligns, 5 does nothing.
        struct Step {
            quint32 wParam;
            const char *state;  // the state reported afterwards, or none
        };
        const Step steps[] = {{1, "minimized"}, {2, "maximized"}, {1, "minimized"},
                              {3, "maximized"}, {4, nullptr},     {5, nullptr}};
        for (const Step &step : steps) {
            const qsizetype seen = run.lines.size();
            QVERIFY(x11::sendMessage(window, "WM_SETAP", step.wParam));
            if (step.state)
                QCOMPARE(run.waitFor("state ", seen), QString(step.state));
        }
        QCOMPARE(run.process.state(), QProcess::Running);

        // 0 ends the program; its form's destruction writes the end entry.
        QVERIFY(x11::sendMessage(window, "WM_SETAP", 0));
        QVERIFY(run.process.waitForFinished(20000));
        QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process.exitCode(), 0);
        // Opened maximized, then exactly the four changes (none from 4 and 5).
        const QStringList states{"state maximized", "state minimized", "state maximized",
                                 "state minimized", "state maximized"};
        QCOMPARE(run.lines.filter("state "), states);

        QFile log(m_dir.filePath("Action.Log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QStringList entries = cp950::decode(log.readAll()).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(entries.size(), 2);
        QString start = "basedemo - 動作: 程式執行 (ParamStr: " + m_program + ' ';
        for (const QString &p : params)
            start += p + ' ';
        start += ')';
        QCOMPARE(entries[0].mid(20), start);  // after "YYYY/MM/DD HH:NN:SS "
        QCOMPARE(entries[1].mid(20), QString("basedemo - 動作: 程式結束"));
    }

    void programStartedByHandWritesNoLog()
    {
        QFile::remove(m_dir.filePath("Action.Log"));
        Run run;
        run.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run.process.start(m_program, {"a", "b", "c", "d", "e"});
        QVERIFY(run.process.waitForStarted());
        QCOMPARE(run.waitFor("caption "), QString(" " + QString(6, ' ') + "作業人員：c"));
        const quint32 window = run.waitFor("window ").toUInt();
        QVERIFY(window != 0);
        QVERIFY(x11::windowClass(window) != "e");  // the platform's default class
        // WM_SETAP works also for a program started by hand.
        const qsizetype seen = run.lines.size();
        QVERIFY(x11::sendMessage(window, "WM_SETAP", 1));
        QCOMPARE(run.waitFor("state ", seen), QString("minimized"));
        QVERIFY(x11::sendMessage(window, "WM_SETAP", 0));
        QVERIFY(run.process.waitForFinished(20000));
        QCOMPARE(run.process.exitCode(), 0);
        QVERIFY(!QFile::exists(m_dir.filePath("Action.Log")));
    }
};

QTEST_MAIN(tst_BaseDemo)
#include "tst_basedemo.moc"
