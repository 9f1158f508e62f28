#include "data/RowStore.h"

#include <QString>
#include <QTime>

#include <limits>
#include <new>

namespace {

// Text blocks grow from 4 KiB to 256 KiB (an offset in a cell reaches
// 1 MiB, BlockBits); the rest of a cell's bits number the block. A text
// held outside the store keeps its whole block, so they stay small.
constexpr qsizetype LargestTextBlock = qsizetype(256) << 10;
constexpr qsizetype FirstTextBlock = 4096;
constexpr qsizetype MaxTextBlocks = qsizetype(1) << (64 - 24 - 20);
// Longer texts are kept aside as QString; they are few, and this keeps
// every text inside one block.
constexpr qsizetype MaxTextBytes = 64 * 1024;
// A row block holds about this many bytes of payloads when full.
constexpr qsizetype RowBlockBytes = 512 * 1024;
constexpr qint32 FirstRows = 16;
// A row block holds at least 2^FirstBlockShift rows.
constexpr int FirstBlockShift = 4;

bool isContinuation(unsigned char c)
{
    return (c & 0xc0) == 0x80;
}

// Decodes well-formed UTF-8 (no overlong form, no surrogate, nothing past
// U+10FFFF) into `out`, at most one unit a byte; -1 for anything else,
// which Qt's decoder then judges. Qt decodes well-formed UTF-8 the same
// way; this is the loop without a call a character.
qsizetype decodeUtf8(const unsigned char *s, qsizetype n, char16_t *out)
{
    char16_t *o = out;
    qsizetype i = 0;
    while (i < n) {
        const unsigned c = s[i];
        if (c < 0x80) {
            // A run of ASCII, eight bytes at a time while they last.
            quint64 eight;
            while (i + 8 <= n && (std::memcpy(&eight, s + i, 8), (eight & 0x8080808080808080ull) == 0)) {
                for (int k = 0; k < 8; ++k)
                    o[k] = char16_t(s[i + k]);
                o += 8;
                i += 8;
            }
            while (i < n && s[i] < 0x80)
                *o++ = char16_t(s[i++]);
        } else if (c >= 0xe0 && c < 0xf0) {
            // The common case of Chinese text first, a run of three-byte
            // characters in one loop.
            do {
                const unsigned lead = s[i];
                if (i + 2 >= n || (((s[i + 1] & 0xc0) ^ 0x80) | ((s[i + 2] & 0xc0) ^ 0x80)) != 0)
                    return -1;
                const unsigned u = ((lead & 0x0f) << 12) | ((s[i + 1] & 0x3fu) << 6) | (s[i + 2] & 0x3fu);
                if (u < 0x800 || (u & 0xf800) == 0xd800)
                    return -1;
                *o++ = char16_t(u);
                i += 3;
            } while (i < n && (s[i] & 0xf0) == 0xe0);
        } else if (c < 0xc2) {
            return -1;
        } else if (c < 0xe0) {
            if (i + 1 >= n || !isContinuation(s[i + 1]))
                return -1;
            *o++ = char16_t(((c & 0x1f) << 6) | (s[i + 1] & 0x3f));
            i += 2;
        } else if (c < 0xf5) {
            if (i + 3 >= n || !isContinuation(s[i + 1]) || !isContinuation(s[i + 2]) || !isContinuation(s[i + 3]))
                return -1;
            const unsigned u = ((c & 0x07) << 18) | ((s[i + 1] & 0x3fu) << 12) | ((s[i + 2] & 0x3fu) << 6)
                               | (s[i + 3] & 0x3fu);
            if (u < 0x10000 || u > 0x10ffff)
                return -1;
            *o++ = QChar::highSurrogate(u);
            *o++ = QChar::lowSurrogate(u);
            i += 4;
        } else {
            return -1;
        }
    }
    return o - out;
}

template <typename T>
T *grown(T *p, qsizetype count)
{
    void *q = std::realloc(p, size_t(std::max<qsizetype>(count, 1)) * sizeof(T));
    if (!q)
        throw std::bad_alloc();
    return static_cast<T *>(q);
}

// Resizes the block `p` owns; when that fails it keeps the block as it was.
template <typename Owner>
void regrow(Owner &p, qsizetype count)
{
    auto *q = grown(p.get(), count);
    (void)p.release();
    p.reset(q);
}

} // namespace

void RowStore::clear(int columns, const QList<FieldType> &types)
{
    // A block of the fewest rows must stay within a cell's 31-bit offsets.
    if ((qsizetype(columns) * 8) << FirstBlockShift > std::numeric_limits<qint32>::max())
        throw std::bad_alloc();
    m_columns = columns;
    m_rows = 0;
    m_layout.assign(size_t(columns), Layout());
    m_wide.clear();
    m_stride = 0;
    for (int c = 0; c < columns; ++c) {
        switch (c < types.size() ? types.at(c) : ftUnknown) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftBoolean:
        case ftDate:
        case ftTime:
            m_layout[size_t(c)].narrow = true;
            break;
        default:
            break;
        }
    }
    // The eight-byte payloads first, then the four-byte ones.
    for (int pass = 0; pass < 2; ++pass)
        for (int c = 0; c < columns; ++c)
            if (int(m_layout[size_t(c)].narrow) == pass) {
                m_layout[size_t(c)].offset = m_stride;
                m_stride += pass ? 4 : 8;
            }
    m_blockShift = FirstBlockShift;
    while (m_blockShift < 20 && (qsizetype(2) << m_blockShift) * std::max<qsizetype>(m_stride, 1) <= RowBlockBytes)
        ++m_blockShift;
    m_blockMask = (qint32(1) << m_blockShift) - 1;
    m_room = 0;
    m_rowBlocks.clear();
    m_textBlocks.clear();
    m_textUsed = m_textSize = 0;
    m_other = {};
}

void RowStore::growRows()
{
    const qint32 full = m_blockMask + 1;
    const qint32 inLast = m_rows & m_blockMask;
    if (m_rowBlocks.empty() || inLast == 0) {
        const qint32 rows = std::min(FirstRows, full);
        Block b;
        b.cells.reset(grown<unsigned char>(nullptr, qsizetype(rows) * m_stride));
        b.tags.reset(grown<quint8>(nullptr, qsizetype(rows) * m_columns));
        m_rowBlocks.push_back(std::move(b));
        m_room = rows;
        return;
    }
    // The last block grows (realloc keeps what it holds).
    const qint32 rows = std::min(2 * inLast, full);
    Block &b = m_rowBlocks.back();
    regrow(b.cells, qsizetype(rows) * m_stride);
    regrow(b.tags, qsizetype(rows) * m_columns);
    m_room = rows - inLast;
}

void RowStore::putWide(At a, Tag tag, quint64 payload)
{
    qint32 index = 0;
    if (rawTag(a) & Wide) {
        std::memcpy(&index, m_rowBlocks[size_t(a.block)].cells.get() + a.byte, 4);
        m_wide[size_t(quint32(index))] = payload;
    } else {
        if (m_wide.size() >= size_t(std::numeric_limits<qint32>::max()))
            throw std::bad_alloc();
        index = qint32(m_wide.size());
        m_wide.push_back(payload);
    }
    Block &b = m_rowBlocks[size_t(a.block)];
    b.tags.get()[a.tag] = quint8(tag | Wide);
    std::memcpy(b.cells.get() + a.byte, &index, 4);
}

qint32 RowStore::appendRow(const QVariant *values)
{
    const qint32 row = appendRow();
    for (int c = 0; c < m_columns; ++c)
        set(row, c, values[c]);
    return row;
}

void RowStore::truncate(qint32 rows)
{
    if (rows >= m_rows)
        return;
    rows = std::max(rows, 0);
    const qint32 full = m_blockMask + 1;
    const size_t blocks = size_t((qint64(rows) + m_blockMask) >> m_blockShift);
    if (blocks == m_rowBlocks.size())
        m_room += m_rows - rows;  // the same last block
    else if (blocks == 0)
        m_room = 0;
    else
        m_room = full - (rows - qint32(blocks - 1) * full);  // a full block is the last now
    m_rowBlocks.resize(blocks);
    m_rows = rows;
}

void RowStore::squeeze()
{
    m_other.squeeze();
    m_wide.shrink_to_fit();
    const qint32 inLast = m_rows & m_blockMask;
    if (!m_rowBlocks.empty() && inLast > 0 && m_room > 0) {
        Block &b = m_rowBlocks.back();
        regrow(b.cells, qsizetype(inLast) * m_stride);
        regrow(b.tags, qsizetype(inLast) * m_columns);
        m_room = 0;
    }
    if (!m_textBlocks.empty() && m_textUsed > 0 && m_textUsed < m_textSize && !m_textBlocks.back().isShared()) {
        // Shrinking keeps the bytes (the block may move; cells say where
        // texts are by offset). A block a text read still shares stays.
        QArrayDataPointer<char16_t> &last = m_textBlocks.back();
        const auto [header, data] =
            QTypedArrayData<char16_t>::reallocateUnaligned(last.d, last.ptr, (m_textUsed + 1) / 2, QArrayData::KeepSize);
        if (header) {
            last.d = header;
            last.ptr = data;
            m_textSize = m_textUsed;
        }
    }
}

QVariant RowStore::otherValue(At a) const
{
    const quint64 p = cell(a);
    switch (tag(a)) {
    case Null: return QVariant();
    case TypedNull: return QVariant(QMetaType(int(p)));
    case Int: return QVariant(int(qint64(p)));
    case LongLong: return QVariant(qlonglong(p));
    case ULongLong: return QVariant(qulonglong(p));
    case Double: return QVariant(std::bit_cast<double>(p));
    case Bool: return QVariant(p != 0);
    case Date: return QVariant(QDate::fromJulianDay(qint64(p)));
    case Time: return QVariant(QTime::fromMSecsSinceStartOfDay(int(p)));
    case EmptyText: return QVariant(QStringLiteral(""));
    case Utf16: return textValue(p);
    case Bytes:
        return textLength(p) == 0 ? QVariant(QByteArray("")) : QVariant(QByteArray(textAt(p), textLength(p)));
    case Other: return m_other.at(qsizetype(p));
    }
    return QVariant();
}

QVariantList RowStore::values(qint32 row) const
{
    QVariantList list;
    list.reserve(m_columns);
    for (int c = 0; c < m_columns; ++c)
        list.append(value(row, c));
    return list;
}

bool RowStore::fastCompare(At i, const QVariant &v, bool &equal) const
{
    if (v.isNull())
        return false;
    const quint64 p = cell(i);
    const Tag t = tag(i);
    switch (v.typeId()) {
    case QMetaType::QString: {
        const QString &s = *static_cast<const QString *>(v.constData());
        if (s.isNull())
            return false;
        if (t == EmptyText)
            equal = s.isEmpty();
        else if (t == Utf16)
            equal = QStringView(reinterpret_cast<const QChar *>(textAt(p)), textLength(p)) == s;
        else
            return false;
        return true;
    }
    case QMetaType::Int:
        equal = t == Int && qint64(p) == v.toInt();
        return t == Int;
    case QMetaType::LongLong:
        equal = t == LongLong && qint64(p) == v.toLongLong();
        return t == LongLong;
    case QMetaType::ULongLong:
        equal = t == ULongLong && p == v.toULongLong();
        return t == ULongLong;
    case QMetaType::Double:
        equal = t == Double && std::bit_cast<double>(p) == v.toDouble();
        return t == Double;
    case QMetaType::QDate:
        equal = t == Date && qint64(p) == v.toDate().toJulianDay();
        return t == Date;
    default:
        return false;
    }
}

bool RowStore::equals(qint32 row, int column, const QVariant &v) const
{
    bool equal = false;
    if (fastCompare(at(row, column), v, equal))
        return equal;
    const QVariant mine = value(row, column);
    return mine.isNull() == v.isNull() && (mine.isNull() || mine == v);
}

bool RowStore::sameValues(qint32 row, const QVariantList &values) const
{
    for (int c = 0; c < m_columns && c < values.size(); ++c)
        if (!equals(row, c, values.at(c)))
            return false;
    return true;
}

void RowStore::setValues(qint32 row, const QVariantList &values)
{
    for (int c = 0; c < m_columns && c < values.size(); ++c) {
        // Unchanged values keep their room; "unchanged" includes the type.
        const QVariant &v = values.at(c);
        if (!holds(row, c, v))
            set(row, c, v);
    }
}

char *RowStore::room(At i, Tag tag, qsizetype bytes, qsizetype length, bool &fresh)
{
    const bool aligned = tag == Utf16;  // QChar alignment
    const Tag oldTag = this->tag(i);
    if (oldTag == Utf16 || oldTag == Bytes) {
        const quint64 old = cell(i);
        const qsizetype oldBytes = oldTag == Utf16 ? 2 * textLength(old) + 2 : textLength(old);
        if (oldBytes > 0 && bytes <= oldBytes && (!aligned || textOffset(old) % 2 == 0)
            && !m_textBlocks[size_t(textBlock(old))].isShared()) {
            fresh = false;
            put(i, tag, textCell(textBlock(old), textOffset(old), length));
            return blockBytes(textBlock(old)) + textOffset(old);
        }
    }
    qsizetype offset = m_textUsed + (aligned ? m_textUsed % 2 : 0);
    if (m_textBlocks.empty() || offset + bytes > m_textSize) {
        if (qsizetype(m_textBlocks.size()) + 1 >= MaxTextBlocks)
            throw std::bad_alloc();
        const qsizetype size =
            std::max(m_textBlocks.empty() ? FirstTextBlock : std::min(2 * std::max(m_textSize, FirstTextBlock / 2), LargestTextBlock), bytes);
        QArrayDataPointer<char16_t> block(QTypedArrayData<char16_t>::allocate((size + 1) / 2));
        if (!block.d)
            throw std::bad_alloc();
        m_textBlocks.push_back(std::move(block));
        m_textSize = size;
        offset = 0;
    }
    m_textUsed = offset + bytes;
    fresh = true;
    put(i, tag, textCell(qsizetype(m_textBlocks.size()) - 1, offset, length));
    return blockBytes(qsizetype(m_textBlocks.size()) - 1) + offset;
}

void RowStore::putOther(At i, const QVariant &v)
{
    if (tag(i) == Other) {
        m_other[qsizetype(cell(i))] = v;
        return;
    }
    m_other.append(v);
    put(i, Other, quint64(m_other.size() - 1));
}

void RowStore::putString(At i, const QString &s)
{
    const qsizetype n = s.size();
    if (s.isNull() || 2 * n > MaxTextBytes) {
        putOther(i, QVariant(s));
        return;
    }
    if (n == 0) {
        put(i, EmptyText, 0);
        return;
    }
    bool fresh = false;
    auto *out = reinterpret_cast<char16_t *>(room(i, Utf16, 2 * n + 2, n, fresh));
    std::memcpy(out, s.constData(), size_t(2 * n));
    out[n] = 0;
}

void RowStore::set(qint32 row, int column, const QVariant &v)
{
    const At i = at(row, column);
    if (v.isNull()) {
        if (!v.metaType().isValid())
            put(i, Null, 0);
        else if (v.metaType().flags() & QMetaType::IsPointer)
            putOther(i, v);
        else
            put(i, TypedNull, quint64(v.typeId()));
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int: put(i, Int, quint64(qint64(v.toInt()))); return;
    case QMetaType::LongLong: put(i, LongLong, quint64(v.toLongLong())); return;
    case QMetaType::ULongLong: put(i, ULongLong, v.toULongLong()); return;
    case QMetaType::Double: put(i, Double, std::bit_cast<quint64>(v.toDouble())); return;
    case QMetaType::Bool: put(i, Bool, v.toBool() ? 1 : 0); return;
    case QMetaType::QDate: put(i, Date, quint64(v.toDate().toJulianDay())); return;
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        if (t.isValid())
            put(i, Time, quint64(t.msecsSinceStartOfDay()));
        else
            putOther(i, v);
        return;
    }
    case QMetaType::QString:
        putString(i, *static_cast<const QString *>(v.constData()));
        return;
    case QMetaType::QByteArray: {
        const QByteArray &b = *static_cast<const QByteArray *>(v.constData());
        if (b.isNull())
            putOther(i, v);
        else
            setBytes(row, column, b.constData(), b.size());
        return;
    }
    default:
        putOther(i, v);
        return;
    }
}

bool RowStore::setText(qint32 row, int column, const char *utf8, qsizetype bytes)
{
    const At i = at(row, column);
    if (bytes == 0) {
        put(i, EmptyText, 0);
        return true;
    }
    if (2 * bytes > MaxTextBytes) {
        put(i, Null, 0);
        return false;
    }
    const Tag old = tag(i);
    if (old != Utf16 && old != Bytes && !m_textBlocks.empty()) {
        // A new text (every text of a fetch): decoded straight into the
        // free room of the last block when it fits there (at most one
        // UTF-16 unit a byte, and the zero).
        const qsizetype offset = m_textUsed + m_textUsed % 2;
        if (offset + 2 * bytes + 2 <= m_textSize) {
            const qsizetype block = qsizetype(m_textBlocks.size()) - 1;
            auto *out = reinterpret_cast<char16_t *>(blockBytes(block) + offset);
            const qsizetype length = decodeUtf8(reinterpret_cast<const unsigned char *>(utf8), bytes, out);
            if (length >= 0) {
                out[length] = 0;
                m_textUsed = offset + 2 * length + 2;
                put(i, Utf16, textCell(block, offset, length));
                return true;
            }
        }
    }
    bool fresh = false;
    // At most one UTF-16 unit a byte; new room left over is given back.
    auto *out = reinterpret_cast<char16_t *>(room(i, Utf16, 2 * bytes + 2, bytes, fresh));
    qsizetype length = decodeUtf8(reinterpret_cast<const unsigned char *>(utf8), bytes, out);
    if (length == bytes) {  // ASCII: the cell is right as it is
        out[length] = 0;
        return true;
    }
    const quint64 taken = cell(i);
    if (length < 0) {
        m_utf8.resetState();
        length = m_utf8.appendToBuffer(reinterpret_cast<QChar *>(out), QByteArrayView(utf8, bytes))
                 - reinterpret_cast<QChar *>(out);
        if (m_utf8.hasError()) {
            // Decoders differ on broken UTF-8; the caller converts it its way.
            if (fresh)
                m_textUsed = textOffset(taken);
            put(i, Null, 0);
            return false;
        }
    }
    out[length] = 0;
    put(i, Utf16, textCell(textBlock(taken), textOffset(taken), length));
    if (fresh)
        m_textUsed = textOffset(taken) + 2 * length + 2;
    return true;
}

void RowStore::setBytes(qint32 row, int column, const char *data, qsizetype bytes)
{
    const At i = at(row, column);
    if (bytes > MaxTextBytes) {
        putOther(i, QVariant(QByteArray(data, bytes)));
        return;
    }
    if (bytes == 0) {
        put(i, Bytes, 0);
        return;
    }
    bool fresh = false;
    std::memcpy(room(i, Bytes, bytes, bytes, fresh), data, size_t(bytes));
}
