// The save command's validation of an application data file as the
// program would load it, in memory near the file's own size: the file is
// read a piece at a time (FilePieces), twice, and never held as one form.
#pragma once

#include <QByteArray>
#include <QString>

namespace rvxtool {

// "OK", or the message of the first fault: the format error that stops
// the reader, or the first fault validation::check finds on the loaded
// form. Throws EEncodingError, as decoding the whole file would, for bytes
// that are not CP950.
QString checkVerdict(const QByteArray &bytes);

} // namespace rvxtool
