// A stand-in for the menu launcher on X11: sends WM_SETAP to windows of
// another process and reads what the launcher would see.
//   rvx_send_setap --window ID WPARAM   send to one window
//   rvx_send_setap --class NAME WPARAM  send to every window of that WM_CLASS
//   rvx_send_setap --class NAME WPARAM --wait MS
//                                       the same, asking every 5 ms (on one
//                                       connection) until a window of that
//                                       class is there
//   rvx_send_setap --class NAME WPARAM --visible MS
//                                       the same, asking every 3 ms for a
//                                       window of that class that is visible
//                                       on the screen, as a launcher waiting
//                                       for the program to appear does
//   rvx_send_setap --atom NAME          print the message number of a name
//   rvx_send_setap --class-of ID        print a window's WM_CLASS class
// Exit status 0 on success, 1 when nothing was sent or found, 2 on bad use.
#include "platform/widgets/X11.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

quint32 atomOf(const QByteArray &name)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return 0;
    }
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(name.size()), name.constData()), nullptr);
    const quint32 atom = reply ? reply->atom : 0;
    std::free(reply);
    xcb_disconnect(c);
    return atom;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    if (args.size() == 3 && args.at(1) == QLatin1String("--atom")) {
        const quint32 atom = atomOf(args.at(2).toUtf8());
        out << atom << Qt::endl;
        return atom ? 0 : 1;
    }
    if (args.size() == 3 && args.at(1) == QLatin1String("--class-of")) {
        const QString name = x11::windowClass(args.at(2).toUInt(nullptr, 0));
        out << name << Qt::endl;
        return name.isEmpty() ? 1 : 0;
    }
    int waitMs = 0;
    bool visible = false;
    if (args.size() == 6 && args.at(1) == QLatin1String("--class")
        && (args.at(4) == QLatin1String("--wait") || args.at(4) == QLatin1String("--visible"))) {
        waitMs = args.at(5).toInt();
        visible = args.at(4) == QLatin1String("--visible");
    } else if (args.size() != 4)
        return 2;
    bool ok = false;
    const quint32 wParam = args.at(3).toUInt(&ok, 0);
    if (!ok)
        return 2;
    QList<quint32> windows;
    if (args.at(1) == QLatin1String("--window")) {
        windows.append(args.at(2).toUInt(nullptr, 0));
    } else if (args.at(1) == QLatin1String("--class")) {
        // One process and one X connection that ask again and again: a
        // launcher that connects anew every few milliseconds leaves a busy
        // server with clients it has not yet seen go, and the program
        // itself may then be refused.
        windows = visible ? x11::waitForVisibleWindowsByClass(args.at(2), waitMs, 3)
                          : x11::waitForWindowsByClass(args.at(2), waitMs);
    } else {
        return 2;
    }
    int sent = 0;
    for (quint32 w : windows)
        sent += x11::sendMessage(w, QStringLiteral("WM_SETAP"), wParam) ? 1 : 0;
    return sent > 0 ? 0 : 1;
}
