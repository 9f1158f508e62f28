#include "X11.h"

#include "platform/WindowMessages.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace x11 {
namespace {

// The application's own X connection. A program whose application object
// is a plain QCoreApplication (a command-line tool) has none; qGuiApp would
// cast it to what it is not.
xcb_connection_t *appConnection()
{
#if QT_CONFIG(xcb)
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return nullptr;
    // The interface is null when Qt runs on another platform plugin, such as Wayland, and the
    // function then falls through to nullptr.
    if (auto *x = app->nativeInterface<QNativeInterface::QX11Application>())
        return x->connection();
#endif
    return nullptr;
}

// The application's connection, or one of our own that closes with us.
class Connection {
public:
    explicit Connection(const QByteArray &display)
    {
        m_c = appConnection();
        // A borrowed connection leaves m_own false, so the destructor does not close Qt's
        // connection. The display argument has no effect in this case.
        if (m_c)
            return;
        int screen = 0;
        m_c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screen);
        m_own = true;
        // xcb_connect returns an object even when it fails, and that object must still be
        // disconnected to free it. The null left in m_c is what callers test through get().
        if (xcb_connection_has_error(m_c)) {
            xcb_disconnect(m_c);
            m_c = nullptr;
        }
    }
    ~Connection()
    {
        if (m_own && m_c)
            xcb_disconnect(m_c);
    }
    // A copy would disconnect the same private connection a second time.
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    xcb_connection_t *get() const { return m_c; }

private:
    xcb_connection_t *m_c = nullptr;
    bool m_own = false;
};

xcb_atom_t internAtom(xcb_connection_t *c, const QString &name)
{
    const QByteArray bytes = name.toUtf8();
    // The 0 lets the server create an atom it does not know yet, so sender and receiver get the
    // same number whichever of them asks first. Waiting for the reply costs a round trip, and the
    // reply is the caller's to free.
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(bytes.size()), bytes.constData()), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

// WM_CLASS holds "instance\0class\0".
QStringList readClass(xcb_connection_t *c, xcb_window_t window)
{
    // The length counts 32-bit units, so at most 1024 bytes are read. A property of a type other
    // than STRING comes back with no value.
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr);
    if (!reply)
        return {};
    const int length = xcb_get_property_value_length(reply);
    const QByteArray value(static_cast<const char *>(xcb_get_property_value(reply)), length);
    std::free(reply);
    QStringList parts;
    // The final NUL yields an empty third part: "a\0B\0" splits into "a", "B" and "", and the loop
    // below cuts that to two. A window without the property gives a single empty part, not an
    // empty list.
    for (const QByteArray &part : value.split('\0'))
        parts.append(QString::fromUtf8(part));
    while (parts.size() > 2)
        parts.removeLast();
    return parts;
}

bool viewable(xcb_connection_t *c, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t *reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    const bool seen = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return seen;
}

// Appends matching descendants of window, going down at most depth levels. A match ends the
// descent in its branch, so windows inside a found one are not listed.
void collect(xcb_connection_t *c, xcb_window_t window, const QString &className, int depth, QList<quint32> &found)
{
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    // A window may be destroyed while the walk is under way; its branch is then skipped.
    if (!tree)
        return;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    const int n = xcb_query_tree_children_length(tree);
    for (int i = 0; i < n; ++i) {
        if (readClass(c, children[i]).contains(className))
            found.append(children[i]);
        else if (depth > 1)  // under a window manager the client sits inside its frame
            collect(c, children[i], className, depth - 1, found);
    }
    // The children array lies inside the reply, so the reply must outlive the loop and its
    // recursive calls.
    std::free(tree);
}

} // namespace

bool available()
{
    return appConnection() != nullptr;
}

bool installMessageAtoms()
{
    if (!available())
        return false;
    // The connection is looked up at each registration instead of being captured, so the registrar
    // holds no pointer that could outlive the application object; without one it returns 0.
    winmsg::setRegistrar([](const QString &name) -> quint32 {
        xcb_connection_t *c = appConnection();
        return c ? internAtom(c, name) : 0;
    });
    return true;
}

bool setWindowClass(QWindow *window, const QString &className)
{
    xcb_connection_t *c = appConnection();
    if (!c || !window)
        return false;
    const QByteArray name = className.toUtf8();
    // Instance and class get the same name, each with its closing NUL: "Main" becomes the ten
    // bytes "Main\0Main\0".
    const QByteArray value = name + '\0' + name + '\0';
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), XCB_ATOM_WM_CLASS,
                        XCB_ATOM_STRING, 8, quint32(value.size()), value.constData());
    // The request is only queued until it is flushed. No answer is awaited, so true means sent,
    // not accepted by the server.
    xcb_flush(c);
    return true;
}

bool setWindowClass(QWidget *widget, const QString &className)
{
    if (!widget || !available())
        return false;
    QWidget *top = widget->window();
    // Before that, windowHandle() may be null and the overload for QWindow would return false.
    top->winId();  // creates the native window
    return setWindowClass(top->windowHandle(), className);
}

QString windowClass(quint32 windowId)
{
    Connection c({});
    if (!c.get())
        return {};
    const QStringList parts = readClass(c.get(), windowId);
    // Without WM_CLASS the list has one empty part, so the size check must come before at(1).
    return parts.size() == 2 ? parts.at(1) : QString();
}

QString windowTitle(quint32 windowId)
{
    Connection c({});
    if (!c.get())
        return {};
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c.get(),
        xcb_get_property(c.get(), 0, windowId, internAtom(c.get(), QStringLiteral("_NET_WM_NAME")),
                         internAtom(c.get(), QStringLiteral("UTF8_STRING")), 0, 1024),
        nullptr);
    // A window that no longer exists gives no reply; one without the property gives a reply of
    // length zero. Both end as an empty title.
    if (!reply)
        return {};
    const QString title = QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply)),
                                            xcb_get_property_value_length(reply));
    std::free(reply);
    return title;
}

std::optional<ClientMessage> clientMessage(const QByteArray &eventType, void *message)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return std::nullopt;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks events that came through a send request, as those of sendMessage do: 33
    // arrives as 161, and the mask turns it back into 33.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return std::nullopt;
    const auto *cm = static_cast<const xcb_client_message_event_t *>(message);
    // The data words can be read as 32-bit values only in this format; the others pack bytes or
    // 16-bit items.
    if (cm->format != 32)
        return std::nullopt;
    return ClientMessage{cm->type, cm->data.data32[0], cm->data.data32[1]};
}

bool sendMessage(quint32 windowId, const QString &messageName, quint32 wParam, quint32 lParam,
                 const QByteArray &display)
{
    Connection c(display);
    if (!c.get() || !windowId)
        return false;
    const xcb_atom_t atom = internAtom(c.get(), messageName);
    if (atom == XCB_ATOM_NONE)
        return false;
    xcb_client_message_event_t event;
    // The whole event goes over the wire, so the data words not set below must not carry stack
    // contents.
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = windowId;
    event.type = atom;
    event.data.data32[0] = wParam;
    event.data.data32[1] = lParam;
    // No event mask: the event goes to the client that created the window.
    xcb_generic_error_t *error = xcb_request_check(
        c.get(), xcb_send_event_checked(c.get(), 0, windowId, XCB_EVENT_MASK_NO_EVENT,
                                        reinterpret_cast<const char *>(&event)));
    // The check waits for the server, so a private connection is not closed before the event is
    // processed. An error means, for example, that the window does not exist; success does not
    // tell whether the receiver acted on it.
    if (error) {
        std::free(error);
        return false;
    }
    return true;
}

namespace {

QList<quint32> windowsOfClass(xcb_connection_t *c, const QString &className, bool visibleOnly = false)
{
    QList<quint32> found;
    const xcb_setup_t *setup = xcb_get_setup(c);
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup); it.rem; xcb_screen_next(&it))
        collect(c, it.data->root, className, 3, found);
    if (visibleOnly)
        found.removeIf([c](quint32 window) { return !viewable(c, window); });
    return found;
}

QList<quint32> waitFor(const QString &className, int timeoutMs, int intervalMs, bool visibleOnly,
                       const QByteArray &display)
{
    Connection c(display);
    if (!c.get() || className.isEmpty())
        return {};
    QElapsedTimer clock;
    clock.start();
    QList<quint32> found = windowsOfClass(c.get(), className, visibleOnly);
    while (found.isEmpty() && clock.elapsed() < timeoutMs) {
        QThread::msleep(ulong(intervalMs));
        found = windowsOfClass(c.get(), className, visibleOnly);
    }
    return found;
}

} // namespace

QList<quint32> findWindowsByClass(const QString &className, const QByteArray &display)
{
    Connection c(display);
    // An empty name must be refused here: it would match every window that has no WM_CLASS.
    if (!c.get() || className.isEmpty())
        return {};
    return windowsOfClass(c.get(), className);
}

QList<quint32> waitForWindowsByClass(const QString &className, int timeoutMs, const QByteArray &display)
{
    return waitFor(className, timeoutMs, 5, false, display);
}

QList<quint32> waitForVisibleWindowsByClass(const QString &className, int timeoutMs, int intervalMs,
                                            const QByteArray &display)
{
    return waitFor(className, timeoutMs, intervalMs, true, display);
}

} // namespace x11
