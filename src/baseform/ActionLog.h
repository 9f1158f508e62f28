// The action log: "Action.Log" in the executable's folder, shared by the
// family's programs; one CP950 line per entry ended by CR LF, written with
// a single append so lines of programs writing at once never tear. Appends
// and trims take the family's lock on the log (ActionLogLock.h), so a trim
// loses no line appended meanwhile. Every failure of this module is
// swallowed. GUI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>

inline constexpr int ActionLogMaxLines = 3000;

// Keeps the last 3000 lines of an existing log; a log of 3000 lines or
// fewer is not rewritten. A log another program holds locked for longer
// than the lock wait is left as it is.
void TrimActionLog();

// Appends "YYYY/MM/DD HH:NN:SS <exe name> - <msg>" CR LF. A character that
// CP950 cannot hold is written as "?" so the entry is kept.
void WriteActionLog(const QString &msg);

// Writes the error entry for the exception, then shows it the platform's
// standard way (appexception::showDefault). Never throws.
void LogAppException(QObject *sender, const std::exception &e);

// Entry texts.
// "動作: 程式執行 (ParamStr: " + each argument (parameter 0 first) + " " + ")".
QString StartEntryText(const QStringList &arguments);
QString EndEntryText();  // "動作: 程式結束"
// The component form when the sender is a component, a widget or the
// application object; else the other form. No sender: the other form with
// an empty class name.
QString ErrorEntryText(const QObject *sender, const std::exception &e);

// The one line as bytes (timestamp, exe name, " - ", msg, CR LF).
QByteArray ActionLogLine(const QString &msg);

// Where the log lives: <folder of the executable>/Action.Log, or, when the
// user cannot write that folder (an installed program),
// <user's data folder>/Zantor/Action.Log (~/.local/share/Zantor).
QString ActionLogPath();
// Tests point the log at another file; empty restores the default.
void SetActionLogPath(const QString &path);
