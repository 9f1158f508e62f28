// rvxtool dump's JSON for an application data file: the form the load
// command would make of it (header values, the codes the code boxes show,
// the item rows and the reader's format error if any), built a piece of the
// file at a time: the item rows of one piece are read and written before
// the next piece's, so a large file is never held as one form.
#pragma once

#include <QByteArray>

namespace rvxtool {

struct Dump {
    QByteArray json;
    bool formatError = false;  // the reader stopped at a malformed item line
};

// Throws EEncodingError, as decoding the whole file would, for bytes that
// are not CP950.
Dump dumpFile(const QByteArray &bytes);

} // namespace rvxtool
