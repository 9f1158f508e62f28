// The rows of a client dataset in a compact form, as the packets of a
// cursor fill them. Every value is one tag byte and a payload of eight
// bytes (four in a column of small numbers, dates or times; a value that
// does not fit there has its eight aside), which holds a number, a date or
// a time itself, or says where a text or a blob lies in the text blocks. A
// text is kept as UTF-16 followed by a zero, as a QString keeps it, in a
// block that is itself a QString's data: a text read is a QString that
// shares the block, so reading a text makes no copy and allocates
// nothing. A value without a compact form (a date-time, a long text, a
// type of its own) is kept as a QVariant aside.
//
// A value comes back as the QVariant it was stored as, its type included (a
// null keeps its type too); a QVariant is made only when a value is read.
// A text that changes reuses its room when the new one fits and no text
// read from that block is still held; other changes leave the old bytes
// unused until the store is cleared, which a dataset does at every open. A
// text that outlives the store keeps its block (up to 256 KiB) alive. GUI
// thread only.
#pragma once

#include "data/DataTypes.h"

#include <QArrayDataPointer>
#include <QDate>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringDecoder>
#include <QVariant>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

class RowStore {
public:
    explicit RowStore(int columns = 0, const QList<FieldType> &types = {}) { clear(columns, types); }
    RowStore(const RowStore &) = delete;
    RowStore &operator=(const RowStore &) = delete;
    RowStore(RowStore &&) noexcept = default;
    RowStore &operator=(RowStore &&) noexcept = default;

    // Empties the store for rows of `columns` values; `types`, when given,
    // the field type of every column.
    void clear(int columns, const QList<FieldType> &types = {});
    int columns() const { return m_columns; }
    qint32 rowCount() const { return m_rows; }
    // Appends a row of null values (QVariant()); returns its number.
    qint32 appendRow()
    {
        if (m_room == 0)
            growRows();
        --m_room;
        Block &b = m_rowBlocks.back();
        const qsizetype inBlock = m_rows & m_blockMask;
        std::memset(b.cells.get() + inBlock * m_stride, 0, size_t(m_stride));
        std::memset(b.tags.get() + inBlock * m_columns, 0, size_t(m_columns));
        return m_rows++;
    }
    // Appends a row of these values (as many as there are columns).
    qint32 appendRow(const QVariant *values);
    // Drops the rows from `rows` on.
    void truncate(qint32 rows);
    // Gives back the room reserved for rows not yet fetched.
    void squeeze();

    QVariant value(qint32 row, int column) const
    {
        // The common kinds here, each read once from its cell; the others
        // (and a four-byte cell's payload kept aside) out of line.
        const At a = at(row, column);
        const Block &b = m_rowBlocks[size_t(a.block)];
        const quint8 t = b.tags.get()[a.tag];
        const unsigned char *p = b.cells.get() + a.byte;
        if (a.narrow) {
            qint32 v;
            std::memcpy(&v, p, 4);
            switch (t) {
            case Int: return QVariant(int(v));
            case LongLong: return QVariant(qlonglong(v));
            case Date: return QVariant(QDate::fromJulianDay(qint64(v)));
            default: break;
            }
        } else {
            quint64 v;
            std::memcpy(&v, p, 8);
            switch (t) {
            case LongLong: return QVariant(qlonglong(v));
            case Double: return QVariant(std::bit_cast<double>(v));
            case Utf16: return textValue(v);
            default: break;
            }
        }
        return otherValue(a);
    }
    QVariantList values(qint32 row) const;
    // The value equals `v`: both null, or neither and equal as QVariants.
    bool equals(qint32 row, int column, const QVariant &v) const;
    // The cell holds `v` itself, of its type, as far as that can be told
    // without making a QVariant (numbers, dates, texts); false otherwise.
    bool holds(qint32 row, int column, const QVariant &v) const
    {
        bool equal = false;
        return fastCompare(at(row, column), v, equal) && equal;
    }
    bool sameValues(qint32 row, const QVariantList &values) const;

    void set(qint32 row, int column, const QVariant &v);
    // Writes the values that differ (as many as there are columns and values).
    void setValues(qint32 row, const QVariantList &values);

    // The fast paths of a fetch: what set() stores for a QVariant of that
    // type, without making one.
    void setNull(qint32 row, int column, QMetaType type)
    {
        if (type.isValid())
            put(at(row, column), TypedNull, quint64(type.id()));
        else
            put(at(row, column), Null, 0);
    }
    void setInt(qint32 row, int column, int v) { put(at(row, column), Int, quint64(qint64(v))); }
    void setLongLong(qint32 row, int column, qint64 v) { put(at(row, column), LongLong, quint64(v)); }
    void setULongLong(qint32 row, int column, quint64 v) { put(at(row, column), ULongLong, v); }
    void setDouble(qint32 row, int column, double v) { put(at(row, column), Double, std::bit_cast<quint64>(v)); }
    void setDate(qint32 row, int column, const QDate &d) { put(at(row, column), Date, quint64(d.toJulianDay())); }
    // Stores UTF-8 text, decoded as Qt decodes it; false (the cell left
    // null) for text that is not valid UTF-8 or too long for a compact cell.
    bool setText(qint32 row, int column, const char *utf8, qsizetype bytes);
    void setBytes(qint32 row, int column, const char *data, qsizetype bytes);

private:
    enum Tag : quint8 { Null, TypedNull, Int, LongLong, Double, Bool, Date, Time, EmptyText, Utf16, Bytes, Other, ULongLong };
    // On the tag of a four-byte cell: the payload is in m_wide, at the
    // index the cell holds.
    static constexpr quint8 Wide = 0x80;

    // A cell: its block, its tag there and its payload's first byte (a
    // block's bytes fit in 31 bits, see clear), small enough to be passed
    // in registers.
    struct At {
        qint32 block;
        qint32 tag;
        qint32 byte;
        bool narrow;
    };
    At at(qint32 row, int column) const
    {
        const qint32 inBlock = row & m_blockMask;
        const Layout l = m_layout[size_t(column)];
        return {row >> m_blockShift, inBlock * m_columns + column, inBlock * m_stride + l.offset, l.narrow};
    }
    quint8 rawTag(At a) const { return m_rowBlocks[size_t(a.block)].tags.get()[a.tag]; }
    Tag tag(At a) const { return Tag(rawTag(a) & ~Wide); }
    quint64 cell(At a) const
    {
        const unsigned char *p = m_rowBlocks[size_t(a.block)].cells.get() + a.byte;
        if (!a.narrow) {
            quint64 v;
            std::memcpy(&v, p, 8);
            return v;
        }
        qint32 v;
        std::memcpy(&v, p, 4);
        return rawTag(a) & Wide ? m_wide[size_t(quint32(v))] : quint64(qint64(v));
    }
    void put(At a, Tag tag, quint64 payload)
    {
        Block &b = m_rowBlocks[size_t(a.block)];
        unsigned char *p = b.cells.get() + a.byte;
        if (!a.narrow) {
            b.tags.get()[a.tag] = tag;
            std::memcpy(p, &payload, 8);
            return;
        }
        if (qint64(payload) == qint64(qint32(qint64(payload)))) {
            b.tags.get()[a.tag] = tag;
            const qint32 v = qint32(qint64(payload));
            std::memcpy(p, &v, 4);
            return;
        }
        putWide(a, tag, payload);
    }
    void putWide(At a, Tag tag, quint64 payload);
    void growRows();
    // A text or blob cell: where its bytes begin (block and offset in it),
    // and its length in characters (UTF-16 units for Utf16, else bytes);
    // a text's zero after it is not counted.
    static constexpr int LengthBits = 24;
    static constexpr int BlockBits = 20;
    static quint64 textCell(qsizetype block, qsizetype offset, qsizetype length)
    {
        return (quint64(block) << (BlockBits + LengthBits)) | (quint64(offset) << LengthBits) | quint64(length);
    }
    static qsizetype textBlock(quint64 cell) { return qsizetype(cell >> (BlockBits + LengthBits)); }
    static qsizetype textOffset(quint64 cell) { return qsizetype((cell >> LengthBits) & ((quint64(1) << BlockBits) - 1)); }
    static qsizetype textLength(quint64 cell) { return qsizetype(cell & ((quint64(1) << LengthBits) - 1)); }
    char *blockBytes(qsizetype block) const { return reinterpret_cast<char *>(m_textBlocks[size_t(block)].ptr); }
    const char *textAt(quint64 cell) const { return blockBytes(textBlock(cell)) + textOffset(cell); }
    // The text of a Utf16 cell, sharing its block.
    QString sharedText(quint64 cell) const
    {
        QArrayDataPointer<char16_t> text(m_textBlocks[size_t(textBlock(cell))]);
        text.ptr = reinterpret_cast<char16_t *>(blockBytes(textBlock(cell)) + textOffset(cell));
        text.size = textLength(cell);
        return QString(std::move(text));
    }
    // The same as a QVariant, the text moved into it: one reference taken
    // (the reader's), not a copy's two and a temporary's release. The
    // QVariant starts as a null QString, which takes no reference, and
    // setValue moves the text into the QString it holds.
    QVariant textValue(quint64 cell) const
    {
        QVariant v{QString()};
        v.setValue(sharedText(cell));
        return v;
    }
    QVariant otherValue(At a) const;
    // Room for `bytes` bytes of a tag-`tag` value of `length` characters in
    // cell i (for a text, its zero included): its old room when the new one
    // fits there and its block is the store's alone, else new room.
    // `fresh`: the room is new and the last of its block.
    char *room(At i, Tag tag, qsizetype bytes, qsizetype length, bool &fresh);
    void putOther(At i, const QVariant &v);
    void putString(At i, const QString &s);
    // True when cell i and `v` are of one type that compares without a
    // QVariant; `equal` then says whether they are equal.
    bool fastCompare(At i, const QVariant &v, bool &equal) const;

    struct Free {
        void operator()(void *p) const { std::free(p); }
    };
    // The rows in blocks of 2^m_blockShift rows, the payloads and the tags
    // row after row; only the last block grows (up to that size), so a
    // large store is never copied as a whole while it grows.
    struct Block {
        std::unique_ptr<unsigned char[], Free> cells;
        std::unique_ptr<quint8[], Free> tags;
    };
    // Where a column's payload begins in its row, and whether it has four
    // bytes (else eight).
    struct Layout {
        qint32 offset = 0;
        bool narrow = false;
    };
    int m_columns = 0;
    qint32 m_stride = 0;             // payload bytes a row
    std::vector<Layout> m_layout;    // of every column
    std::vector<quint64> m_wide;     // the payloads of four-byte cells that did not fit
    qint32 m_rows = 0;
    int m_blockShift = 0;
    qint32 m_blockMask = 0;
    qint32 m_room = 0;  // rows the last block has room for still
    std::vector<Block> m_rowBlocks;
    // Texts and blobs, in blocks up to 256 KiB, each the data of a QString
    // (its size unused); the last one fills up.
    std::vector<QArrayDataPointer<char16_t>> m_textBlocks;
    qsizetype m_textUsed = 0;
    qsizetype m_textSize = 0;
    QList<QVariant> m_other;  // the values without a compact form
    QStringDecoder m_utf8{QStringDecoder::Utf8,
                          QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
};
