/*
 * Checks how launch parameters are counted and read, how a window class name is taken from the
 * sixth one, and how launcher messages become calls on a target. The parameter tests build their
 * lists with argsWith, so index 0 holds the program path and parameter n holds the text pn unless
 * a row replaces it. The message test hands HandleSetAp a number and a wParam, then compares the
 * calls that RecordingTarget noted.
 */
#include "baseform/Launcher.h"
#include "platform/Cp950.h"

#include <QTest>

namespace {

// Records the launcher commands it is asked to carry out.
class RecordingTarget : public launcher::SetApTarget {
public:
    // Kept in call order, so one comparison catches a missing call, an extra call and a wrong
    // order.
    QStringList calls;
    void terminateApplication() override { calls.append(QStringLiteral("terminate")); }
    void minimizeApplication() override { calls.append(QStringLiteral("minimize")); }
    void restoreApplication() override { calls.append(QStringLiteral("restore")); }
    void realignForm() override { calls.append(QStringLiteral("realign")); }
    void repaintControlGrids() override { calls.append(QStringLiteral("grids")); }
};

// Returns one entry more than asked for, because the program path comes first: argsWith(2) gives
// the path, p1 and p2.
QStringList argsWith(int parameters)
{
    QStringList args{QStringLiteral("/opt/rvx/rvx3401")};
    for (int n = 1; n <= parameters; ++n)
        args.append(QStringLiteral("p%1").arg(n));
    return args;
}

} // namespace

class TestLauncher : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sixOrMoreParametersMarkALaunchedProgram_data()
    {
        QTest::addColumn<int>("parameters");
        QTest::addColumn<bool>("launched");
        QTest::newRow("by hand") << 0 << false;
        QTest::newRow("five") << 5 << false;
        QTest::newRow("six") << 6 << true;
        QTest::newRow("nine") << 9 << true;
    }
    void sixOrMoreParametersMarkALaunchedProgram()
    {
        QFETCH(int, parameters);
        QFETCH(bool, launched);
        const LaunchParams params(argsWith(parameters));
        QCOMPARE(params.count(), parameters);
        QCOMPARE(params.isLaunched(), launched);
        QCOMPARE(params.param(0), QStringLiteral("/opt/rvx/rvx3401"));
        for (int n = 1; n <= 8; ++n)  // a missing parameter reads as empty
            QCOMPARE(params.param(n), n <= parameters ? QStringLiteral("p%1").arg(n) : QString());
        QCOMPARE(params.param(-1), QString());
        // Without even a program path the count must still be 0, not the -1 that size minus one
        // would give.
        QCOMPARE(LaunchParams(QStringList{}).count(), 0);
        const LaunchParams own;  // this program's own command line
        QCOMPARE(own.param(0), QCoreApplication::applicationFilePath());
        // Entry 0 is left out because Qt may report the program there as it was typed, not as the
        // full file path.
        QCOMPARE(own.arguments().mid(1), QCoreApplication::arguments().mid(1));
    }

    void windowClassNameComesFromParameterSix_data()
    {
        QTest::addColumn<int>("parameters");
        QTest::addColumn<QString>("param6");
        QTest::addColumn<QString>("expected");  // "-": keep the default class name
        QTest::newRow("program id") << 8 << "RVX3401" << "RVX3401";
        QTest::newRow("not launched") << 5 << "RVX3401" << "-";
        QTest::newRow("empty") << 6 << "" << "-";
        QTest::newRow("63 characters") << 6 << QString(63, QLatin1Char('A')) << QString(63, QLatin1Char('A'));
        QTest::newRow("64 characters cut") << 6 << QString(64, QLatin1Char('A')) << QString(63, QLatin1Char('A'));
        // The limit counts CP950 bytes: 62 letters plus one two-byte character make 64, over 63,
        // so the whole character goes and 62 bytes remain.
        QTest::newRow("double-byte not split") << 6 << QString(62, QLatin1Char('A')) + "中文"
                                               << QString(62, QLatin1Char('A'));
        QTest::newRow("32 Chinese is 64 bytes") << 6 << QString(32, QChar(0x4E2D)) << QString(31, QChar(0x4E2D));
    }
    void windowClassNameComesFromParameterSix()
    {
        QFETCH(int, parameters);
        QFETCH(QString, param6);
        QFETCH(QString, expected);
        // At least six parameters are built so that index 6 can be written. For the row with five,
        // the cut below then removes that entry again.
        QStringList args = argsWith(qMax(parameters, 6));
        args[6] = param6;
        args = args.mid(0, parameters + 1);
        const std::optional<QString> name = launcher::windowClassName(LaunchParams(args));
        QCOMPARE(name.value_or(QStringLiteral("-")), expected);
        if (name)
            QVERIFY(cp950::byteLength(*name) <= launcher::MaxClassNameLength);
    }

    void setApActsOnItsCommandsAndNothingElse_data()
    {
        QTest::addColumn<bool>("isSetAp");
        QTest::addColumn<quint64>("wParam");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("0 ends") << true << quint64(0) << QStringList{"terminate"};
        QTest::newRow("1 minimizes") << true << quint64(1) << QStringList{"minimize"};
        QTest::newRow("2 restores") << true << quint64(2) << QStringList{"restore"};
        QTest::newRow("3 as 2") << true << quint64(3) << QStringList{"restore"};
        QTest::newRow("4 realigns then grids") << true << quint64(4) << QStringList{"realign", "grids"};
        QTest::newRow("5 nothing") << true << quint64(5) << QStringList{};
        // The low 32 bits are all zero, so a handler that narrowed wParam would take this for 0
        // and terminate.
        QTest::newRow("huge nothing") << true << quint64(0x100000000ull) << QStringList{};
        QTest::newRow("other message") << false << quint64(0) << QStringList{};
    }
    void setApActsOnItsCommandsAndNothingElse()
    {
        QFETCH(bool, isSetAp);
        QFETCH(quint64, wParam);
        QFETCH(QStringList, calls);
        launcher::registerMessages();
        RecordingTarget target;
        const quint32 message = isSetAp ? launcher::WM_SETAP() : launcher::WM_SETMENU();
        // The result tells whether the message was WM_SETAP, not whether anything was done: wParam
        // 5 returns true with no calls.
        QCOMPARE(launcher::HandleSetAp(message, wParam, target), isSetAp);
        QCOMPARE(target.calls, calls);
        QVERIFY(!launcher::HandleSetAp(0, 0, target));
    }

    void messagesAreRegisteredOnceWithDistinctNumbers()
    {
        // Read before the repeated registration below, which must leave both numbers as they were.
        const quint32 setAp = launcher::WM_SETAP();
        const quint32 setMenu = launcher::WM_SETMENU();
        QVERIFY(setAp != 0 && setMenu != 0 && setAp != setMenu);
        launcher::registerMessages();
        QCOMPARE(launcher::WM_SETAP(), setAp);
        QCOMPARE(launcher::WM_SETMENU(), setMenu);
    }
};

QTEST_GUILESS_MAIN(TestLauncher)
#include "tst_launcher.moc"
