#include "FilePieces.h"

#include "entry/DataFile.h"
#include "entry/EntryModel.h"

namespace rvxtool {

bool FilePieces::next(QStringList &lines)
{
    const qsizetype size = m_bytes.size();
    if (m_at >= size)
        return false;
    qsizetype end = size;
    if (size - m_at > kPieceBytes) {
        const qsizetype lf = m_bytes.indexOf('\n', m_at + kPieceBytes - 1);
        if (lf >= 0)
            end = lf + 1;
    }
    const QByteArray piece = QByteArray::fromRawData(m_bytes.constData() + m_at, end - m_at);
    m_at = end;
    try {
        lines = datafile::decodeLines(piece);
    } catch (const EEncodingError &) {
        // Decoding the whole file throws, naming the fault's position in it.
        datafile::decodeLines(m_bytes);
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
    lines.append(datafile::kMarker);
    lines.append(items);
    datafile::readLines(form, lines);
}

} // namespace rvxtool
