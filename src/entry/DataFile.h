// The application data file: the writer turns the form into the file's
// lines, the reader puts lines back into the form; the file itself is
// CP950 text, every line ended by CR LF. Matching is exact (case matters).
#pragma once

#include "platform/Exceptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class EntryModel;

// The reader stopped at a malformed item line (Msg::FormatError).
RVX_DECLARE_EXCEPTION(EFileFormatError, Exception)

namespace datafile {

// The format's own constants (their texts are string literals: no field
// of the form holds or changes them).
inline constexpr int kHeaderLineCount = 17;                    // one per tab position 0..16
inline const QString kFieldSeparator = QStringLiteral("#%");   // between a field's name and value
inline const QString kMarker = QStringLiteral("#DETAIL1#");    // after the header lines
inline const QString kEmptyCellMark = QStringLiteral("***");   // an empty item cell
inline const QString kExtension = QStringLiteral(".RVX");
inline const QString kDefaultName = QStringLiteral("TWRVX000");  // without the extension

// The file's lines for the form: kHeaderLineCount header lines by tab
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
// A file's bytes become its lines with cp950::decodeLines: the reader
// takes CR LF, CR or LF as a line end.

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
