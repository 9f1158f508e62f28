// Registered window messages: a name gives one message number that every
// process registering the same name shares. On Windows that is
// RegisterWindowMessageA. Elsewhere, without a window system, the
// numbers come from a process-wide table (0xC000 upwards, names compared
// without regard to case); a window-system backend (the X11 atoms, see
// platform/widgets/X11.h) replaces the table once installed.
// GUI thread only.
#pragma once

#include <QString>

#include <functional>

namespace winmsg {

using Registrar = std::function<quint32(const QString &name)>;

// The number registered under that name (0 when it cannot be registered).
quint32 registerWindowMessage(const QString &name);

// Installs a window-system registrar; nullptr restores the process table.
void setRegistrar(Registrar registrar);

} // namespace winmsg
