// rvxtool's commands, callable from tests without a process:
//   dump FILE            the form read from FILE as one JSON object
//   write JSON OUT       a form built from JSON, written to OUT as the writer does
//   check FILE...        the save command's validation on each loaded file
//   register, export, find, init, user: the application register
//                        (RegisterCommands.h)
// Text on the streams is UTF-8; files are CP950.
#pragma once

#include <QByteArray>
#include <QStringList>

#include <functional>

namespace rvxtool {

struct Result {
    int exitCode = 0;
    QByteArray out;  // stdout
    QByteArray err;  // stderr
};

// Hears how far a long command is: `done` of `total`, the item at hand.
using Progress = std::function<void(int done, int total, const QString &item)>;

// Takes a line of stdout as soon as it is decided (register: one a file),
// so that a run cut short has printed what it stored.
using Output = std::function<void(const QByteArray &line)>;

// `args` without the program name. With `output`, the lines that register
// decides one by one, and dump's JSON a piece at a time, go there instead
// of into Result::out.
Result run(const QStringList &args, const Progress &progress = {}, const Output &output = {});

} // namespace rvxtool
