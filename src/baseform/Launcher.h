// src/baseform, the process side of the family's base form (QtCore): the
// launcher contract, the action log, the launcher's shared block and the
// application-server set-up. The base form window and the family's program
// start-up are in widgets/.
//
// The program's side of the launcher contract: the eight command-line
// parameters and the launched state, the registered messages "WM_SETMENU"
// and "WM_SETAP", the launcher commands of WM_SETAP, and the window class
// name rule. QtCore only; the widget side is LauncherWidgets.h.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class LaunchParams {
public:
    // From QCoreApplication::arguments(), parameter 0 made the executable's
    // full path (applicationFilePath()).
    LaunchParams();
    explicit LaunchParams(QStringList arguments);

    const QStringList &arguments() const { return m_args; }  // parameter 0 first
    // Parameter n (0 = executable); empty when missing.
    QString param(int n) const;
    // Parameters after parameter 0.
    int count() const { return int(m_args.size()) - 1 < 0 ? 0 : int(m_args.size()) - 1; }
    // Started by the launcher: six or more parameters.
    bool isLaunched() const { return count() >= 6; }

private:
    QStringList m_args;
};

namespace launcher {

inline constexpr int MaxClassNameLength = 63;  // CP950 bytes, without the terminating zero

// Registers "WM_SETMENU" and "WM_SETAP" (once at start, after the
// application object exists so window-system numbers are used).
void registerMessages();
quint32 WM_SETMENU();  // registers on first use when registerMessages() was not called
quint32 WM_SETAP();

enum SetApCommand { apTerminate = 0, apMinimize = 1, apRestore = 2, apRestore2 = 3, apRealign = 4 };

// What the launcher commands act on (the application and the base form).
class SetApTarget {
public:
    virtual ~SetApTarget() = default;
    virtual void terminateApplication() = 0;  // 0: the loop stops after this message
    virtual void minimizeApplication() = 0;   // 1: all windows
    virtual void restoreApplication() = 0;    // 2, 3
    virtual void realignForm() = 0;           // 4: re-run alignment of the form's children
    virtual void repaintControlGrids() = 0;   // 4, after realignForm
};

// The window procedure's step: when `message` is WM_SETAP, act on wParam
// (0..4; other values nothing). Returns whether it was WM_SETAP. The
// caller passes every message on to normal processing in any case.
bool HandleSetAp(quint32 message, quint64 wParam, SetApTarget &target);

// The window class name for a launched program: parameter 6 cut to 63
// CP950 bytes (never inside a character); nothing when parameter 6 is
// empty or the program was not launched (keep the default class name).
std::optional<QString> windowClassName(const LaunchParams &params);

} // namespace launcher
