#include "platform/WindowMessages.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/X11.h"

#include <QProcess>
#include <QTest>
#include <QWidget>

#ifndef RVX_SEND_SETAP
#error "RVX_SEND_SETAP: path of the sender tool"
#endif

namespace {

// A window that records the ClientMessages it receives.
class Receiver : public QWidget {
public:
    QList<x11::ClientMessage> received;

protected:
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override
    {
        const auto cm = x11::clientMessage(eventType, message);
        // The optional is tested first because most native events are no ClientMessages. The
        // number is compared as well, since Qt and the window manager also send ClientMessages to
        // a window.
        if (cm && cm->message == winmsg::registerWindowMessage(QStringLiteral("WM_SETAP")))
            received.append(*cm);
        // The event still goes to the base class, so recording it does not take it away from Qt.
        return QWidget::nativeEvent(eventType, message, result);
    }
};

// Blocks until the tool ends, for at most 30 seconds, without running the test's event loop. A
// message the tool sends is therefore delivered only when the caller processes events afterwards.
QString runTool(const QStringList &args, int *exitCode = nullptr)
{
    QProcess tool;
    tool.start(QStringLiteral(RVX_SEND_SETAP), args);
    tool.waitForFinished(30000);
    // A crashed tool gives -1, which cannot be confused with its own exit codes 0, 1 and 2.
    if (exitCode)
        *exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

} // namespace

class TestX11 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A failure here makes Qt Test skip the remaining tests, which could do nothing without a
    // server.
    void initTestCase() { QVERIFY2(x11::available(), "needs a real X server (xvfb-run)"); }

    void messageNumbersAreAtomsSharedWithOtherProcesses()
    {
        for (const char *name : {"WM_SETAP", "WM_SETMENU"}) {
            const quint32 mine = winmsg::registerWindowMessage(QString::fromLatin1(name));
            // toUInt() gives 0 for output that is no number, so a number of 0 on this side could
            // match a tool that failed.
            QVERIFY(mine != 0);
            QCOMPARE(runTool({QStringLiteral("--atom"), QString::fromLatin1(name)}).toUInt(), mine);
        }
        QVERIFY(winmsg::registerWindowMessage(QStringLiteral("WM_SETAP")) !=
                winmsg::registerWindowMessage(QStringLiteral("WM_SETMENU")));
    }

    void windowClassIsSeenByOtherProcesses()
    {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(x11::setWindowClass(&window, QStringLiteral("RVX3401")));
        QCOMPARE(x11::windowClass(quint32(window.winId())), QStringLiteral("RVX3401"));
        QCOMPARE(runTool({QStringLiteral("--class-of"), QString::number(window.winId())}), QStringLiteral("RVX3401"));
        QVERIFY(x11::findWindowsByClass(QStringLiteral("RVX3401")).contains(quint32(window.winId())));
    }

    void messageFromAnotherProcessArrivesWithWParam_data()
    {
        QTest::addColumn<bool>("byClass");
        QTest::addColumn<quint32>("wParam");
        QTest::newRow("by window id") << false << 4u;
        QTest::newRow("by class") << true << 2u;
        // All 32 bits are set, so a signed or narrower conversion on the way would show.
        QTest::newRow("any value") << true << 0xFFFFFFFFu;
    }
    void messageFromAnotherProcessArrivesWithWParam()
    {
        QFETCH(bool, byClass);
        QFETCH(quint32, wParam);
        Receiver window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Each row gets its own class, "by class" becoming RvxReceiverbyclass, so that sending by
        // class reaches this window and not one from another row.
        const QString cls = QStringLiteral("RvxReceiver%1").arg(QTest::currentDataTag()).remove(QLatin1Char(' '));
        QVERIFY(x11::setWindowClass(&window, cls));
        int exitCode = -1;
        runTool({byClass ? QStringLiteral("--class") : QStringLiteral("--window"),
                 byClass ? cls : QString::number(window.winId()), QString::number(wParam)},
                &exitCode);
        QCOMPARE(exitCode, 0);
        // The message is already on its way when the tool has ended, but events must run before
        // nativeEvent sees it.
        QTRY_COMPARE(window.received.size(), 1);
        QCOMPARE(window.received.first().message, winmsg::registerWindowMessage(QStringLiteral("WM_SETAP")));
        QCOMPARE(window.received.first().wParam, wParam);
    }

    // A launcher that sends and exits at once: each message comes from a
    // process of its own whose connection closes right after the send, and
    // every one arrives (the server carries out a request only if it has read
    // it before the client hung up, so the sender waits for that).
    void messagesOfSendersThatExitAtOnceAllArrive()
    {
        Receiver window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        constexpr int Senders = 60;
        const QString id = QString::number(window.winId());
        for (int i = 0; i < Senders; ++i) {
            int exitCode = -1;
            runTool({QStringLiteral("--window"), id, QString::number(i)}, &exitCode);
            QCOMPARE(exitCode, 0);
        }
        QTRY_COMPARE(window.received.size(), Senders);
        for (int i = 0; i < Senders; ++i)
            QCOMPARE(window.received.at(i).wParam, quint32(i));
    }

    void visibleWindowsOnly()
    {
        Receiver window;
        const QString cls = QStringLiteral("RvxHiddenThenShown");
        window.winId();
        QVERIFY(x11::setWindowClass(&window, cls));
        QCOMPARE(x11::findWindowsByClass(cls), QList<quint32>{quint32(window.winId())});
        QVERIFY(x11::waitForVisibleWindowsByClass(cls, 0, 3).isEmpty());  // created, not shown
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(x11::waitForVisibleWindowsByClass(cls, 5000, 3), QList<quint32>{quint32(window.winId())});
    }

    void otherNativeEventsAreNoClientMessages()
    {
        // The pointer is no native event at all, so the event type has to be checked before the
        // message is read.
        QCOMPARE(x11::clientMessage("windows_generic_MSG", &*this).has_value(), false);
        QCOMPARE(x11::clientMessage("xcb_generic_event_t", nullptr).has_value(), false);
        int exitCode = -1;
        runTool({QStringLiteral("--class"), QStringLiteral("NoSuchWindowClass"), QStringLiteral("1")}, &exitCode);
        // No window has this class, so nothing was sent, which the tool reports as 1.
        QCOMPARE(exitCode, 1);
    }
};

int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestX11 test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_x11.moc"
