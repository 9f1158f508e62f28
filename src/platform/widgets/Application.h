// The application object with the platform's exception event: an
// exception thrown from an event handler is caught in notify() and handed
// to the installed handler; without one the message goes to an error box
// (dialogs::show(Kind::Error, ...)). EAbort is passed over silently.
// While it lives, the boxes and file dialogs asked for through dialogs::
// are the real ones (dialogs::WidgetPresenter), and so is the busy cursor
// that GUI-free logic shows (platform/BusyCursor.h): the wait cursor.
// On X11 it also makes the registered window messages X11 atoms.
// exit() and exec() hide QCoreApplication's: an end asked for while the
// application's event loop does not run yet is kept, and exec() then
// returns at once instead of running the loop.
// GUI thread only.
#pragma once

#include <QApplication>

#include <exception>
#include <functional>

class Application : public QApplication {
    Q_OBJECT
public:
    using ExceptionHandler = std::function<void(QObject *sender, const std::exception &)>;

    Application(int &argc, char **argv);
    ~Application() override;

    bool notify(QObject *receiver, QEvent *event) override;

    // Ends the application's event loop (and every loop running in it) with
    // `code`. QCoreApplication::exit only stops a loop that runs, and exec()
    // clears the request when it starts: asked for before that (while a
    // start-up step processes events or runs a dialog), the end is
    // remembered for exec(). Works also when no Application exists.
    static void exit(int code = 0);
    // Runs the event loop until exit(); returns the code at once, without
    // entering the loop, when exit() was called before.
    static int exec();

    // The handler for exceptions nothing else handled; nullptr restores the
    // default (the error box). Works also when no Application exists.
    static void setExceptionHandler(ExceptionHandler handler);
    // Reports an exception caught outside an event handler (a command called
    // directly) the same way notify() does. Never throws.
    static void handleException(QObject *sender, const std::exception &e);
    // The default display: the message in an error box; nothing for EAbort.
    static void showException(const std::exception &e);
};
