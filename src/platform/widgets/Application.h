// The application object with the platform's exception event: an
// exception thrown from an event handler is caught in notify() and handed
// to the installed handler; without one the message goes to an error box
// (dialogs::show(Kind::Error, ...)). EAbort is passed over silently.
// On X11 it also makes the registered window messages X11 atoms.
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

    // The handler for exceptions nothing else handled; nullptr restores the
    // default (the error box). Works also when no Application exists.
    static void setExceptionHandler(ExceptionHandler handler);
    // Reports an exception caught outside an event handler (a command called
    // directly) the same way notify() does. Never throws.
    static void handleException(QObject *sender, const std::exception &e);
    // The default display: the message in an error box; nothing for EAbort.
    static void showException(const std::exception &e);
};
