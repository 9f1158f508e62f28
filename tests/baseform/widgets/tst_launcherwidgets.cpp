/*
 * Checks launcher commands and grid repainting on a real X server. Each command is sent by a
 * helper program in its own process and arrives as an X11 client message, which Form::nativeEvent
 * hands to launcher::HandleSetAp together with the form's target. Grids write their repaints into
 * the shared paintLog, so a test clears that log just before the action it watches. The launcher's
 * messages are registered in initTestCase, ahead of both tests.
 */
#include "baseform/widgets/LauncherWidgets.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/X11.h"

#include <QEventLoop>
#include <QCloseEvent>
#include <QFrame>
#include <QPainter>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Object names of painted grids in paint order, kept across tests.
QStringList paintLog;

// A data-aware panel grid stand-in that notes each repaint.
class Grid : public QFrame, public DataPanelGrid {
public:
    Grid(const QString &name, QWidget *parent) : QFrame(parent)
    {
        setObjectName(name);
        setMinimumSize(40, 40);
        setAttribute(Qt::WA_OpaquePaintEvent);  // paints all of itself, as a grid does
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        paintLog.append(objectName());
        // The temporary painter ends with this statement, since QFrame::paintEvent opens its own
        // painter on the same widget.
        QPainter(this).fillRect(rect(), Qt::white);
        QFrame::paintEvent(event);
    }
};

// A form whose window procedure hands every X11 message to the launcher
// commands, as the base form does.
class Form : public QWidget {
public:
    Form() : target(this) {}
    WidgetSetApTarget target;
    bool closeAsked = false;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        closeAsked = true;  // stands for the question about unsaved data
        event->ignore();
    }
    // The message still goes on to QWidget after the launcher has seen it, so Qt's own window
    // handling is not cut off.
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override
    {
        if (const auto cm = x11::clientMessage(eventType, message))
            launcher::HandleSetAp(cm->message, cm->wParam, target);
        return QWidget::nativeEvent(eventType, message, result);
    }
};

// Blocks for up to 30 seconds without running the event loop, so the form handles the message only
// afterwards. Returns the helper's exit code, or -1 when it crashed.
int sendFromAnotherProcess(const QString &windowClass, int wParam)
{
    QProcess tool;
    tool.start(QStringLiteral(RVX_SEND_SETAP), {QStringLiteral("--class"), windowClass, QString::number(wParam)});
    tool.waitForFinished(30000);
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

} // namespace

class TestLauncherWidgets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(x11::available(), "needs a real X server (xvfb-run)");
        launcher::registerMessages();
    }

    void gridsAtAnyDepthRepaintInnermostFirst()
    {
        QWidget form;
        auto *panMain = new QFrame(&form);
        auto *outer = new Grid(QStringLiteral("outer"), panMain);  // a grid that holds a grid
        new Grid(QStringLiteral("inner"), outer);
        new QFrame(panMain);  // no grid
        new Grid(QStringLiteral("top"), &form);
        form.resize(400, 200);
        panMain->setGeometry(0, 0, 200, 200);
        outer->setGeometry(10, 10, 150, 150);
        outer->findChild<Grid *>()->setGeometry(10, 10, 50, 50);
        form.findChild<Grid *>(QStringLiteral("top"))->setGeometry(250, 10, 100, 100);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY(paintLog.contains(QStringLiteral("top")));
        paintLog.clear();
        RepaintControlGrids(&form);
        // Only the first mention of a name is kept: inner, outer, inner, top becomes inner, outer,
        // top, which still proves the order.
        paintLog.removeDuplicates();  // repainting a grid repaints the grid inside it too
        QCOMPARE(paintLog, QStringList({"inner", "outer", "top"}));
        // A null form must be accepted; the test passes by not crashing.
        RepaintControlGrids(nullptr);
    }

    void obeysSetApSentByAnotherProcess()
    {
        Form form;
        auto *grid = new Grid(QStringLiteral("grid"), &form);
        (new QVBoxLayout(&form))->addWidget(grid);
        QWidget other;  // a second window of the application
        form.showMaximized();
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The helper addresses the form by this class name, so it has to be set before the first
        // send.
        QVERIFY(x11::setWindowClass(&form, QStringLiteral("RVX3401")));

        QCOMPARE(sendFromAnotherProcess(QStringLiteral("RVX3401"), 1), 0);
        // Exit code 0 only tells that the helper finished; the effect on both windows shows once
        // events run, hence the retrying check.
        QTRY_VERIFY(form.isMinimized() && other.isMinimized());
        QCOMPARE(sendFromAnotherProcess(QStringLiteral("RVX3401"), 3), 0);
        QTRY_VERIFY(!form.isMinimized() && !other.isMinimized());
        QVERIFY(form.isMaximized());  // back to the state it had
        QCOMPARE(sendFromAnotherProcess(QStringLiteral("RVX3401"), 1), 0);
        QTRY_VERIFY(form.isMinimized());
        QCOMPARE(sendFromAnotherProcess(QStringLiteral("RVX3401"), 2), 0);
        QTRY_VERIFY(!form.isMinimized());

        paintLog.clear();
        QCOMPARE(sendFromAnotherProcess(QStringLiteral("RVX3401"), 4), 0);
        QTRY_VERIFY(paintLog.contains(QStringLiteral("grid")));

        QCOMPARE(sendFromAnotherProcess(QStringLiteral("RVX3401"), 7), 0);  // nothing happens
        // There is no change to wait for, so this gives a wrong reaction time to show itself.
        QTest::qWait(50);
        QVERIFY(!form.isMinimized() && form.isVisible());

        // 0 ends the event loop without asking the windows to close.
        QEventLoop loop;
        // Tells the two ways out of the loop apart: the command, or the 20 second limit.
        bool timedOut = false;
        QTimer::singleShot(20000, &loop, [&] { timedOut = true; loop.quit(); });
        // Sent from a timer because quitting a loop that does not run yet has no effect.
        QTimer::singleShot(0, &loop, [] { sendFromAnotherProcess(QStringLiteral("RVX3401"), 0); });
        loop.exec();
        QVERIFY(!timedOut);
        QVERIFY(!form.closeAsked);
    }
};

int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestLauncherWidgets test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_launcherwidgets.moc"
