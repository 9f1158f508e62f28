// An application data file read a piece at a time, for commands that must
// not hold a large file's whole text and form at once. A piece is about a
// megabyte of the file and ends just after a line feed (which is never
// part of a two-byte character), so the pieces' lines, one after the
// other, are the lines cp950::decodeLines gives for the whole file.
#pragma once

#include <QByteArray>
#include <QStringList>

class EntryModel;

namespace rvxtool {

class FilePieces {
public:
    // `bytes` must outlive the pieces.
    explicit FilePieces(const QByteArray &bytes) : m_bytes(bytes) {}

    // The lines of the next piece; false after the last one. Bytes that are
    // not CP950 throw EEncodingError as decodeLines on the whole file does,
    // with the byte position in the whole file.
    bool next(QStringList &lines);

private:
    static constexpr qsizetype kPieceBytes = 1 << 20;
    const QByteArray &m_bytes;
    qsizetype m_at = 0;
};

// Sorts the pieces' lines, in file order, the way the reader treats the
// whole file: every line may name a header field (the marker names none),
// and the lines after the first marker are item lines.
class ItemLines {
public:
    // Leaves in `lines` those that may name a field; returns the item lines.
    QStringList take(QStringList &lines);

private:
    bool m_afterMarker = false;
};

// Reads `items` into the form as the reader reads the lines after the
// marker: one item row each (one empty row when there are none). Throws
// EFileFormatError at a malformed line, as datafile::readLines does.
void readItems(EntryModel &form, const QStringList &items);

} // namespace rvxtool
