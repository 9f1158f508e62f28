// Code page 950 (Big5 with the Windows extensions) at the edges of the
// program: files, the action log and every rule that counts bytes.
// Conversions are strict: nothing is ever silently replaced.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace cp950 {

// Encodes text as CP950 bytes. Throws EEncodingError naming the first
// character that CP950 cannot hold and its position in the text.
QByteArray encode(const QString &text);

// Encodes every line followed by `lineEnd`, as encode() of the joined text
// would, without building the joined text. Throws as encode() does.
QByteArray encodeLines(const QStringList &lines, QStringView lineEnd);

// Decodes CP950 bytes. Throws EEncodingError with the byte offset of the
// first sequence that is not CP950.
QString decode(const QByteArray &bytes);

// Decodes CP950 bytes as decode() does and splits the text into lines at
// CR LF, a lone CR or a lone LF; no empty line is counted after a final
// line end. The text is converted piece by piece, each piece ending after
// an LF, so no copy of the whole text is made. Throws as decode() does.
QStringList decodeLines(const QByteArray &bytes);

// Splits text into lines as decodeLines() does.
QStringList splitLines(QStringView text);

// True when every character of the text has a CP950 form.
bool canEncode(const QString &text);

// Index of the first character CP950 cannot hold, or -1.
qsizetype firstUnencodable(const QString &text);

// Byte length of the text's CP950 form; a character without one counts
// as one byte (as its substitute would). Use canEncode to refuse such text.
qsizetype byteLength(const QString &text);

} // namespace cp950
