/*
 * Reads the launcher's command line and answers its window messages. The two message numbers sit
 * in function-local statics that start at 0 and are filled together, by registerMessages() at
 * start or by the first getter that finds its own number still 0. HandleSetAp compares an incoming
 * message with one of them and turns wParam into calls on the target.
 */
#include "Launcher.h"

#include "platform/Cp950.h"
#include "platform/WindowMessages.h"

#include <QCoreApplication>

// Parameter 0 is the executable's full path, however the program was started.
LaunchParams::LaunchParams() : m_args(QCoreApplication::arguments())
{
    const QString path = QCoreApplication::applicationFilePath();
    // With either side empty the list stays as it was, so first() is not called on an empty list.
    if (!m_args.isEmpty() && !path.isEmpty())
        m_args.first() = path;
}

LaunchParams::LaunchParams(QStringList arguments) : m_args(std::move(arguments)) {}

QString LaunchParams::param(int n) const
{
    return n >= 0 && n < m_args.size() ? m_args.at(n) : QString();
}

namespace launcher {
namespace {

quint32 &setMenuNumber()
{
    static quint32 n = 0;
    return n;
}

quint32 &setApNumber()
{
    static quint32 n = 0;
    return n;
}

} // namespace

void registerMessages()
{
    setMenuNumber() = winmsg::registerWindowMessage(QStringLiteral("WM_SETMENU"));
    setApNumber() = winmsg::registerWindowMessage(QStringLiteral("WM_SETAP"));
}

quint32 WM_SETMENU()
{
    if (!setMenuNumber())
        registerMessages();
    return setMenuNumber();
}

quint32 WM_SETAP()
{
    if (!setApNumber())
        registerMessages();
    return setApNumber();
}

bool HandleSetAp(quint32 message, quint64 wParam, SetApTarget &target)
{
    // Message 0 is refused first, since a number that registration left at 0 would otherwise match
    // it.
    if (message == 0 || message != WM_SETAP())
        return false;
    switch (wParam) {
    case apTerminate:
        target.terminateApplication();
        break;
    case apMinimize:
        target.minimizeApplication();
        break;
    case apRestore:
    case apRestore2:
        target.restoreApplication();
        break;
    case apRealign:
        target.realignForm();
        target.repaintControlGrids();
        break;
    default:
        break;
    }
    return true;
}

std::optional<QString> windowClassName(const LaunchParams &params)
{
    // Six parameters make param(6) exist, but it can still be an empty string.
    if (!params.isLaunched() || params.param(6).isEmpty())
        return std::nullopt;
    return cp950::clipToByteLength(params.param(6), MaxClassNameLength);
}

} // namespace launcher
