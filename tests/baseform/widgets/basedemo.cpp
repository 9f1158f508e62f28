// A bare base form as a program of the family: started by the launcher (or
// a test acting as one) with its command-line parameters, it shows the form
// and runs until WM_SETAP 0 or its window closes. It reports on stdout, one
// line each, for the process tests:
//   "window <id>"     the native window id, once the form is shown
//   "caption <text>"  the window caption
//   "state minimized" / "state normal" / "state maximized"  on every change
// With BASEDEMO_SHOT=<file> it saves a picture of the form and ends instead.
// With BASEDEMO_STARTUP=events or =dialog a start-up step runs for 200 ms
// after the form is shown and before the event loop: it processes events
// itself, or runs a modal dialog that closes itself.
#include "baseform/Launcher.h"
#include "baseform/widgets/BFROM.h"
#include "platform/widgets/Application.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QFont>
#include <QTimer>

#include <cstdio>

namespace {

void say(const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// Reports the window state of the form it watches.
class StateReporter : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowStateChange) {
            const Qt::WindowStates s = static_cast<QWidget *>(watched)->windowState();
            say(s & Qt::WindowMinimized   ? QStringLiteral("state minimized")
                : s & Qt::WindowMaximized ? QStringLiteral("state maximized")
                                          : QStringLiteral("state normal"));
        }
        return false;
    }
};

// Work between showing the window and running the loop, as a program's
// start-up may do it: a launcher's command can arrive meanwhile.
void startupStep(const QByteArray &kind, QWidget *form)
{
    constexpr int ms = 200;
    if (kind == "events") {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } else if (kind == "dialog") {
        QDialog dialog(form);
        QTimer::singleShot(ms, &dialog, &QDialog::accept);
        dialog.exec();
    }
}

} // namespace

int main(int argc, char **argv)
{
    Application app(argc, argv);
    launcher::registerMessages();
    // The forms name Windows Ming faces; use the installed one.
    for (const char *face : {"細明體", "新細明體", "MingLiU", "PMingLiU"})
        QFont::insertSubstitutions(QString::fromUtf8(face), {QStringLiteral("AR PL UMing TW")});

    TfmBase *form = TfmBase::createForm<TfmBase>();
    StateReporter reporter;
    form->installEventFilter(&reporter);
    form->show();
    say(QStringLiteral("caption ") + form->windowTitle());
    say(QStringLiteral("window ") + QString::number(form->winId()));

    const QByteArray shot = qgetenv("BASEDEMO_SHOT");
    if (!shot.isEmpty()) {
        QTimer::singleShot(500, form, [form, shot] {
            form->ShowMessageLine(QStringLiteral("請輸入新增的資料"));
            form->grab().save(QString::fromLocal8Bit(shot));
            QCoreApplication::quit();
        });
    }
    startupStep(qgetenv("BASEDEMO_STARTUP"), form);
    const int rc = app.exec();
    delete form;
    return rc;
}
