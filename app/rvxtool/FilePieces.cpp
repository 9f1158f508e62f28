/*
 * Cuts a file at line ends, decodes each piece by itself and parts its lines at the first marker.
 * Each pass over a file needs its own ItemLines, fed every piece in order, because it remembers
 * whether the marker has gone by.
 */
#include "FilePieces.h"

#include "entry/DataFile.h"
#include "entry/EntryModel.h"
#include "platform/Cp950.h"

namespace rvxtool {

bool FilePieces::next(QStringList &lines)
{
    if (m_at >= m_bytes.size())
        return false;
    const qsizetype end = cp950::pieceEnd(m_bytes, m_at, kPieceBytes);
    // A view of the caller's bytes, not a copy.
    const QByteArray piece = QByteArray::fromRawData(m_bytes.constData() + m_at, end - m_at);
    m_at = end;
    try {
        lines = cp950::decodeLines(piece);
    } catch (const EEncodingError &) {
        // Decoding the whole file throws, naming the fault's position in it.
        cp950::decodeLines(m_bytes);
        throw;
    }
    return true;
}

QStringList ItemLines::take(QStringList &lines)
{
    QStringList items;
    if (m_afterMarker) {
        items = lines;
    } else if (const qsizetype d = lines.indexOf(datafile::kMarker); d >= 0) {
        m_afterMarker = true;
        items = lines.mid(d + 1);
    }
    lines.removeAll(datafile::kMarker);
    return items;
}

void readItems(EntryModel &form, const QStringList &items)
{
    QStringList lines;
    lines.reserve(items.size() + 1);
    // The marker in front makes readLines take the rest as item lines.
    lines.append(datafile::kMarker);
    lines.append(items);
    datafile::readLines(form, lines);
}

} // namespace rvxtool
