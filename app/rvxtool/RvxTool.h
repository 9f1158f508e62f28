// rvxtool's commands, callable from tests without a process:
//   dump FILE            the form read from FILE as one JSON object
//   write JSON OUT       a form built from JSON, written to OUT as the writer does
//   check FILE...        the save command's validation on each loaded file
// Text on the streams is UTF-8; files are CP950.
#pragma once

#include <QByteArray>
#include <QStringList>

namespace rvxtool {

struct Result {
    int exitCode = 0;
    QByteArray out;  // stdout
    QByteArray err;  // stderr
};

// `args` without the program name.
Result run(const QStringList &args);

} // namespace rvxtool
