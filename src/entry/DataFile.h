// The application data file: the writer turns the form into the file's
// lines, the reader puts lines back into the form; the file itself is
// CP950 text, every line ended by CR LF. Matching is exact (case matters).
#pragma once

#include "platform/Exceptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class EntryModel;

// The reader stopped at a malformed item line ("輸入格式錯誤!!").
RVX_DECLARE_EXCEPTION(EFileFormatError, Exception)

namespace datafile {

inline const QString kMarker = QStringLiteral("#DETAIL1#");
inline const QString kFormatError = QStringLiteral("輸入格式錯誤!!");

// The file's lines for the form: HeaderLineCount header lines by tab
// position, the marker, one tagged line per item row. Changes nothing.
QStringList buildLines(const EntryModel &form);
// buildLines into the form's line buffer (replacing what it held).
void write(EntryModel &form);

// Reads `lines` into the form: header fields by name, row count, cells by
// header text. Throws EFileFormatError at a malformed item line, keeping
// everything set before it. Unmatched header cells are skipped; a form
// without item lines gets one empty item row.
void readLines(EntryModel &form, const QStringList &lines);
// readLines on the form's line buffer.
void read(EntryModel &form);

// The bytes of a file: every line as CP950 followed by CR LF. Throws
// EEncodingError (nothing produced) when a line holds a character CP950
// cannot hold.
QByteArray encodeLines(const QStringList &lines);
// Decodes CP950 bytes (EEncodingError with the byte offset otherwise) and
// splits at CR LF, CR or LF; no empty line after a final line end.
QStringList decodeLines(const QByteArray &bytes);
// Splits text at CR LF, CR or LF (no empty last line after a final end).
QStringList splitLines(const QString &text);

// Reads a whole file (EInOutError when it cannot be read).
QByteArray readFile(const QString &path);
// The applicant's words for a file that is not CP950 text: not a data file
// of this program. The byte position is a matter for rvxtool.
QString notDataFileMessage(const QString &path);
// Writes a whole file atomically: a temporary file in the same folder is
// moved into place only when complete, so a failure leaves any existing
// file as it was and no partial file behind. EInOutError on failure.
void writeFileAtomic(const QString &path, const QByteArray &bytes);

} // namespace datafile
