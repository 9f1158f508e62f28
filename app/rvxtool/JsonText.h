// JSON strings as rvxtool writes them: quoted and escaped exactly as Qt's
// JSON writer (QJsonDocument::toJson) writes a string value, but appended
// straight to the output, without a document around each string; a dump
// of a large file writes a million of them.
#pragma once

#include <QByteArray>
#include <QStringView>

namespace rvxtool::json {

// Appends `text` as a JSON string: '"' and '\' escaped, the controls
// U+0000 to U+001F as \b \f \n \r \t or \u00xx, a surrogate without its
// pair as \uxxxx (lower-case hex digits), everything else as UTF-8.
void appendString(QByteArray &out, QStringView text);

} // namespace rvxtool::json
