// rvxtool dump's JSON for an application data file: what the load command
// would make of it (header values, the codes the code boxes show, the item
// rows and the reader's format error if any), written straight from the
// file's bytes: the header values go through the header fields' own rules
// (masks, code boxes), the item lines are read by the reader's rules on
// the bytes and become JSON without a form or a string per cell between.
#pragma once

#include <QByteArray>

#include <functional>

namespace rvxtool {

struct Dump {
    QByteArray json;
    bool formatError = false;  // the reader stopped at a malformed item line
};

// Throws EEncodingError, as decoding the whole file would, for bytes that
// are not CP950.
Dump dumpFile(const QByteArray &bytes);

// Takes the JSON a piece at a time (each about a megabyte, the last one
// the rest), in order.
using DumpSink = std::function<void(const QByteArray &piece)>;

// The same JSON handed to `sink` as it is written, so that a large file's
// JSON is never held whole; true when the reader stopped at a malformed
// item line. Bytes that are not CP950 throw before anything reaches the
// sink.
bool dumpFile(const QByteArray &bytes, const DumpSink &sink);

} // namespace rvxtool
