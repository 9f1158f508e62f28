// The X11 side of the launcher contract: registered window messages as
// atoms (shared by every client of the display), WM_CLASS as the window
// class name, and launcher commands as ClientMessage events whose type is
// the message atom and whose first 32-bit datum is wParam.
// All functions are harmless no-ops (false / 0 / nothing) when the
// application does not run on X11.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class QWidget;
class QWindow;

namespace x11 {

// True when the running QGuiApplication talks to an X server.
bool available();

// Makes winmsg::registerWindowMessage use X11 atoms; false when not on X11.
bool installMessageAtoms();

// Sets WM_CLASS (instance and class) of the widget's native window, which
// is created when needed. Returns false when not on X11.
bool setWindowClass(QWidget *widget, const QString &className);
bool setWindowClass(QWindow *window, const QString &className);
// The class part of a window's WM_CLASS (empty when unknown).
QString windowClass(quint32 windowId);
// The title a window manager shows: the window's _NET_WM_NAME (empty when unknown).
QString windowTitle(quint32 windowId);

struct ClientMessage {
    quint32 message;  // the atom that is the message number
    quint32 wParam;
    quint32 lParam;
};
// The ClientMessage in a native event (QWidget::nativeEvent arguments), or
// nothing when the event is something else.
std::optional<ClientMessage> clientMessage(const QByteArray &eventType, void *message);

// Sends a registered message to a window of any process on the display.
// Uses the application's X connection when it runs on X11, else a
// connection of its own to `display` (empty: $DISPLAY), so a plain
// command-line tool can act as the launcher. False on failure. Returns only
// once the X server has carried the request out: a server drops what a
// client that hangs up has sent and it has not read yet, so a sender that
// sends without waiting and exits at once loses its message now and then.
bool sendMessage(quint32 windowId, const QString &messageName, quint32 wParam, quint32 lParam = 0,
                 const QByteArray &display = {});
// Top-level windows whose WM_CLASS instance or class equals className.
QList<quint32> findWindowsByClass(const QString &className, const QByteArray &display = {});
// The same, asked again every 5 ms on one connection until there is one
// or timeoutMs have passed (a connection a try would leave the server
// with clients it has not yet seen go, and refuse others when busy).
QList<quint32> waitForWindowsByClass(const QString &className, int timeoutMs, const QByteArray &display = {});
// The same for windows that are visible on the screen (mapped, and all their
// ancestors too), asked again every intervalMs: what a launcher that waits
// for the program's window to appear sees first.
QList<quint32> waitForVisibleWindowsByClass(const QString &className, int timeoutMs, int intervalMs,
                                            const QByteArray &display = {});

} // namespace x11
