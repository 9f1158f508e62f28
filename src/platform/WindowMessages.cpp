/*
 * Gives the number for a message name from the installed registrar, else from Windows, else from a
 * table held in static variables of fromTable().
 */
#include "WindowMessages.h"

#include <QHash>

#ifdef _WIN32
#include <windows.h>
#endif

namespace winmsg {
namespace {

Registrar &registrar()
{
    static Registrar r;
    return r;
}

// Numbers as the platform hands out registered messages: 0xC000 to 0xFFFF.
quint32 fromTable(const QString &name)
{
    static QHash<QString, quint32> table;
    static quint32 next = 0xC000;
    const QString key = name.toCaseFolded();
    if (const auto it = table.constFind(key); it != table.cend())
        return it.value();
    // Once 0xFFFF is given out, next is 0x10000 and new names get 0, while names already in the
    // table are still found above.
    if (next > 0xFFFF)
        return 0;
    table.insert(key, next);
    return next++;
}

} // namespace

quint32 registerWindowMessage(const QString &name)
{
    if (name.isEmpty())
        return 0;
    if (registrar())
        return registrar()(name);
#ifdef _WIN32
    return RegisterWindowMessageA(name.toLocal8Bit().constData());
#else
    return fromTable(name);
#endif
}

void setRegistrar(Registrar r)
{
    registrar() = std::move(r);
}

} // namespace winmsg
