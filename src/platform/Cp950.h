// Code page 950 (Big5 with the Windows extensions) at the edges of the
// program: files, the action log and every rule that counts bytes. The
// conversions are strict: nothing is ever silently replaced, except by
// replaceUnencodable(), which says so in its name. They run on tables made
// from the windows-950 converter (Cp950Tables.h) and give what it gives,
// its refusals included.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace cp950 {

// --- Converting

// Encodes text as CP950 bytes. Throws EEncodingError naming the first
// character that CP950 cannot hold and its position in the text.
QByteArray encode(QStringView text);

// Encodes every line followed by `lineEnd` (ASCII), as encode() of the
// joined text would, without building the joined text. Throws as encode()
// does, with the position in the joined text.
QByteArray encodeLines(const QStringList &lines, QStringView lineEnd);

// Decodes CP950 bytes. Throws EEncodingError with the byte offset of the
// first sequence that is not CP950.
QString decode(const QByteArray &bytes);

// decode() and splitLines() in one pass that never holds the whole text:
// each line is decoded into its own string. Throws as decode() does.
QStringList decodeLines(const QByteArray &bytes);

// True when decode() takes the bytes: every one CP950 text.
bool isText(QByteArrayView bytes);

// Throws the EEncodingError that decode() throws for `bytes`, which are
// not CP950 text: the position of the first malformed sequence, else of
// the first unmapped one.
[[noreturn]] void throwNotCp950(QByteArrayView bytes);

// --- Lines

// Splits at CR LF, a lone CR or a lone LF; no empty line is counted after
// a final line end.
QStringList splitLines(QStringView text);
// The same on CP950 bytes, without decoding them (CR and LF never stand
// inside a two-byte character).
QList<QByteArray> splitLines(QByteArrayView bytes);

// Where a piece of CP950 bytes that starts at `from` and holds at least
// `size` bytes ends: just past the next LF, so that no character and no
// CR LF is cut, or at the end of the bytes.
qsizetype pieceEnd(QByteArrayView bytes, qsizetype from, qsizetype size);

// --- Characters CP950 cannot hold

// True when every character of the text has a CP950 form.
bool canEncode(QStringView text);
// Index of the first character CP950 cannot hold, or -1.
qsizetype firstUnencodable(QStringView text);
// The whole character that starts at `index`: both halves of a surrogate
// pair, else the one code unit.
QString characterAt(QStringView text, qsizetype index);
// The text with every character CP950 cannot hold replaced by `substitute`.
QString replaceUnencodable(QStringView text, QChar substitute);

// --- Counting bytes

// Byte length of the text's CP950 form; a character without one counts
// as one byte (as its substitute would). Use canEncode to refuse such text.
qsizetype byteLength(QStringView text);
// The byte offset, counted as byteLength() does, at which each code unit's
// character starts (both halves of a surrogate pair start at the same
// byte), followed by the byte length of the whole text: text.size() + 1
// values.
QList<qsizetype> byteOffsets(QStringView text);
// The longest start of the text whose byte length is at most `maxBytes`;
// a character is never cut.
QString clipToByteLength(const QString &text, qsizetype maxBytes);

} // namespace cp950
