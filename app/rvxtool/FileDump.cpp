#include "FileDump.h"

#include "JsonText.h"

#include "entry/ApplicationForm.h"
#include "entry/DataFile.h"
#include "entry/DetailGrid.h"
#include "entry/HeaderField.h"
#include "platform/Cp950.h"
#include "platform/Cp950Tables.h"
#include "resources/Messages.h"

#include <QList>
#include <QtAlgorithms>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// The file is read on its bytes. That gives what reading its text gives
// because ASCII characters come only from ASCII bytes (Cp950Tables.h): a
// line end, "#%", a tag or "***" is found at a character boundary exactly
// where the text has it, and a field name (ASCII) is equal as bytes.
namespace rvxtool {
namespace {

namespace t = cp950::tables;
using Byte = unsigned char;

constexpr qsizetype kPieceBytes = 1 << 20;

// A line of the file without its line end: [begin, end).
struct Line {
    const Byte *begin;
    const Byte *end;
};

// The file's lines: CR LF, a lone CR or a lone LF ends one; no empty line
// follows a final line end (as cp950::decodeLines splits).
std::vector<Line> splitLines(const Byte *p, const Byte *const stop)
{
    std::vector<Line> lines;
    while (p < stop) {
        const auto *lf = static_cast<const Byte *>(std::memchr(p, '\n', size_t(stop - p)));
        const Byte *end = lf ? lf : stop;
        if (const void *cr = std::memchr(p, '\r', size_t(end - p)))
            end = static_cast<const Byte *>(cr);
        lines.push_back({p, end});
        p = end;
        if (p < stop && *p++ == '\r' && p < stop && *p == '\n')
            ++p;
    }
    return lines;
}

bool equals(const Byte *p, const Byte *end, QByteArrayView text)
{
    if (end - p != text.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (p[i] != Byte(text[i]))
            return false;
    return true;
}

QString decode(const Byte *p, const Byte *end)
{
    return cp950::decode(QByteArray(reinterpret_cast<const char *>(p), end - p));
}

char *putUtf8(char *d, char16_t u)
{
    if (u < 0x800) {
        *d++ = char(0xC0 | (u >> 6));
        *d++ = char(0x80 | (u & 0x3F));
    } else {
        *d++ = char(0xE0 | (u >> 12));
        *d++ = char(0x80 | ((u >> 6) & 0x3F));
        *d++ = char(0x80 | (u & 0x3F));
    }
    return d;
}

// How json::appendString writes each ASCII character: an empty array for
// one written as itself.
const std::array<QByteArray, 0x80> &asciiEscapes()
{
    static const std::array<QByteArray, 0x80> escapes = [] {
        std::array<QByteArray, 0x80> made;
        for (char16_t u = 0; u < 0x80; ++u) {
            QByteArray quoted;
            json::appendString(quoted, QStringView(&u, 1));
            if (quoted.size() != 3)
                made[u] = quoted.mid(1, quoted.size() - 2);
        }
        return made;
    }();
    return escapes;
}

// Writes the CP950 text [p, end) to `d` as a JSON string, as
// json::appendString writes the decoded text (at most 2 + 6 * (end - p)
// bytes): a pair or a byte above ASCII is one BMP unit that is no
// surrogate, written as its UTF-8.
char *putString(char *d, const Byte *p, const Byte *const end)
{
    const std::array<QByteArray, 0x80> &escapes = asciiEscapes();
    *d++ = '"';
    while (p < end) {
        const Byte b = *p;
        if (b >= 0x80) {
            d = putUtf8(d, t::isLead(b) ? t::pair(b, p[1]) : t::kHigh[b - 0x80]);
            p += t::isLead(b) ? 2 : 1;
        } else if (const QByteArray &escaped = escapes[b]; escaped.isEmpty()) {
            *d++ = char(b);
            ++p;
        } else {
            d = std::copy(escaped.begin(), escaped.end(), d);
            ++p;
        }
    }
    *d++ = '"';
    return d;
}

// The '[' bytes of a line, found in one pass (sixteen bytes at a time
// where the processor can), and the first occurrence of a tag among them.
class Brackets {
public:
    void find(const Byte *const begin, const Byte *const end)
    {
        m_at.clear();
        m_next = 0;
        const Byte *p = begin;
#ifdef __SSE2__
        const __m128i bracket = _mm_set1_epi8('[');
        for (; end - p >= 16; p += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            for (uint mask = uint(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, bracket))); mask; mask &= mask - 1)
                m_at.push_back(p + qCountTrailingZeroBits(mask));
        }
#endif
        for (; p < end; ++p)
            if (*p == '[')
                m_at.push_back(p);
    }

    // The first occurrence of `tag` ("[k#@]") in [from, end) that starts at
    // a character boundary (from is one), or nullptr; calls come with a
    // `from` that never goes back. A '[' may be the trail byte of a pair:
    // the byte before a run of lead-range bytes ends a character, so the
    // run holds whole pairs, and the '[' after it starts a character when
    // the run is of even length.
    const Byte *findTag(const Byte *const from, const Byte *const end, QByteArrayView tag)
    {
        const qsizetype size = tag.size();
        const auto *const t = reinterpret_cast<const Byte *>(tag.data());
        while (m_next < m_at.size() && m_at[m_next] < from)
            ++m_next;
        for (size_t i = m_next; i < m_at.size() && end - m_at[i] >= size; ++i) {
            const Byte *const at = m_at[i];
            const Byte *run = at;
            while (run > from && t::isLead(run[-1]))
                --run;
            if ((at - run) % 2 == 0 && std::equal(t + 1, t + size, at + 1, [](Byte a, Byte b) { return a == b; })) {
                m_next = i + 1;
                return at;
            }
        }
        return nullptr;
    }

private:
    std::vector<const Byte *> m_at;
    size_t m_next = 0;
};

// The grid's header texts as the reader matches them: a cell goes to the
// first column 1..10 whose header text equals the cell's header.
class Columns {
public:
    Columns()
    {
        const QStringList &headers = DetailGrid::designedHeaders();
        for (int c = 0; c < DetailGrid::kColumnCount; ++c) {
            m_texts.append(headers.at(c));
            m_bytes.append(cp950::encode(headers.at(c)));
            m_firstSame.append(c == 0 ? 0 : int(m_texts.indexOf(m_texts.at(c), 1)));
        }
    }

    // The column for the header [p, end) of cell k, or -1.
    int find(const Byte *p, const Byte *end, int k) const
    {
        // The writer puts cell k in column k, and equal bytes are equal text.
        if (k >= 1 && k < m_bytes.size() && equals(p, end, m_bytes.at(k)))
            return m_firstSame.at(k);
        for (int c = 1; c < m_bytes.size(); ++c)
            if (equals(p, end, m_bytes.at(c)))
                return c;
        // Different bytes may still be the same text (a character with two
        // forms): compare the text.
        const QString text = decode(p, end);
        for (int c = 1; c < m_texts.size(); ++c)
            if (m_texts.at(c) == text)
                return c;
        return -1;
    }

private:
    QStringList m_texts;
    QList<QByteArray> m_bytes;
    QList<int> m_firstSame;
};

// The tags "[k#@]", made once each.
class Tags {
public:
    QByteArrayView at(int k)
    {
        while (m_tags.size() <= k)
            m_tags.append('[' + QByteArray::number(m_tags.size()) + "#@]");
        return m_tags.at(k);
    }

private:
    QList<QByteArray> m_tags;
};

struct Cell {
    const Byte *begin = nullptr;  // nullptr: not set, empty
    const Byte *end = nullptr;
};

// Reads one item line into `cells` (columns 1..10) by the reader's rules;
// false at a malformed line, with the cells read before it kept.
bool readItemLine(const Line &line, const Columns &columns, Tags &tags, Brackets &brackets,
                  Cell (&cells)[DetailGrid::kColumnCount])
{
    static const QByteArray emptyMark = datafile::kEmptyCellMark.toLatin1();
    brackets.find(line.begin, line.end);
    const Byte *rest = line.begin;
    int k = 0;
    while (rest < line.end) {
        const QByteArrayView tag = tags.at(++k);
        const Byte *first = brackets.findTag(rest, line.end, tag);
        if (!first)
            return false;
        const Byte *tail = first + tag.size();
        const Byte *second = brackets.findTag(tail, line.end, tag);
        if (!second)
            return false;
        const int col = columns.find(tail, second, k);
        if (col >= 1 && !equals(rest, first, emptyMark))
            cells[col] = {rest, first};
        // A cell whose header names no column is skipped whole.
        rest = second + tag.size();
    }
    return true;
}

// The JSON as it is written, handed to the sink a piece at a time.
class Output {
public:
    explicit Output(DumpSink sink) : m_sink(std::move(sink)) {}
    QByteArray &json() { return m_json; }
    void pieceDone()
    {
        if (m_sink && m_json.size() >= kPieceBytes) {
            m_sink(m_json);
            m_json.resize(0);
        }
    }
    void finish()
    {
        if (m_sink && !m_json.isEmpty())
            m_sink(m_json);
    }

private:
    const DumpSink m_sink;
    QByteArray m_json;
};

void appendField(QByteArray &json, const char *separator, const QString &name, const QString &value)
{
    json += separator;
    json::appendString(json, name);
    json += ": ";
    json::appendString(json, value);
}

bool writeDump(const QByteArray &bytes, Output &out)
{
    if (!cp950::isText(bytes))
        cp950::throwNotCp950(bytes);
    const auto *base = reinterpret_cast<const Byte *>(bytes.constData());
    const std::vector<Line> lines = splitLines(base, base + bytes.size());

    // The header fields alone, set as the reader sets them: every line may
    // name a field (a later one wins), the marker and item lines included.
    std::vector<std::unique_ptr<HeaderField>> fields;
    QList<QByteArray> names;
    qsizetype longestName = 0;
    for (const appform::FieldDesign &design : appform::headerFields()) {
        if (design.kind == HeaderKind::CodeBox)
            fields.push_back(std::make_unique<CodeBoxField>(design));
        else
            fields.push_back(std::make_unique<MaskedField>(design));
        names.append(design.name.toLatin1());
        longestName = qMax(longestName, names.last().size());
    }
    std::vector<const Line *> named(fields.size(), nullptr);
    std::vector<const Byte *> valueAt(fields.size(), nullptr);
    static const QByteArray separator = datafile::kFieldSeparator.toLatin1();
    static const QByteArray marker = datafile::kMarker.toLatin1();
    const Line *firstMarker = nullptr;
    for (const Line &line : lines) {
        if (!firstMarker && equals(line.begin, line.end, marker))
            firstMarker = &line;
        // Only a separator within the first longestName bytes can follow a
        // field name.
        const qsizetype window = qMin<qsizetype>(line.end - line.begin, longestName + separator.size());
        const QByteArrayView head(reinterpret_cast<const char *>(line.begin), window);
        const qsizetype at = head.indexOf(separator);
        if (at < 0)
            continue;
        const qsizetype f = names.indexOf(head.first(at));
        if (f >= 0) {
            named[f] = &line;
            valueAt[f] = line.begin + at + separator.size();
        }
    }
    for (size_t f = 0; f < fields.size(); ++f)
        if (named[f])
            fields[f]->setValue(decode(valueAt[f], named[f]->end));

    QByteArray &json = out.json();
    json += "{\n  \"header\": {";
    for (size_t i = 0; i < fields.size(); ++i)
        appendField(json, i ? ",\n    " : "\n    ", fields[i]->name(), fields[i]->value());
    json += "\n  },\n  \"shown\": {";
    bool first = true;
    for (const auto &f : fields) {
        if (const auto *box = qobject_cast<const CodeBoxField *>(f.get())) {
            appendField(json, first ? "\n    " : ",\n    ", box->name(), box->shownCode());
            first = false;
        }
    }

    // One row for every line after the marker (one empty row when there
    // is none). After a malformed line the reader reads no further and the
    // rows of the later lines stay empty.
    json += "\n  },\n  \"items\": [";
    const Columns columns;
    Tags tags;
    Brackets brackets;
    bool formatError = false;
    const Line *from = firstMarker ? firstMarker + 1 : lines.data() + lines.size();
    const Line *to = lines.data() + lines.size();
    const qsizetype rows = qMax<qsizetype>(to - from, 1);
    for (qsizetype r = 0; r < rows; ++r) {
        Cell cells[DetailGrid::kColumnCount];
        if (from + r < to && !formatError)
            formatError = !readItemLine(from[r], columns, tags, brackets, cells);
        qsizetype room = 64;
        for (const Cell &cell : cells)
            room += 6 * (cell.end - cell.begin);
        const qsizetype at = json.size();
        json.resize(at + room);
        char *d = json.data() + at;
        d = std::copy_n(",\n    [" + (r ? 0 : 1), r ? 7 : 6, d);
        for (int c = 1; c < DetailGrid::kColumnCount; ++c) {
            if (c > 1)
                d = std::copy_n(", ", 2, d);
            d = putString(d, cells[c].begin, cells[c].end);
        }
        *d++ = ']';
        json.truncate(d - json.constData());
        out.pieceDone();
    }
    json += "\n  ]";
    if (formatError) {
        json += ",\n  \"error\": ";
        json::appendString(json, msg(Msg::FormatError));
    }
    json += "\n}\n";
    out.finish();
    return formatError;
}

} // namespace

Dump dumpFile(const QByteArray &bytes)
{
    Output out{DumpSink{}};
    Dump dump;
    dump.formatError = writeDump(bytes, out);
    dump.json = std::move(out.json());
    return dump;
}

bool dumpFile(const QByteArray &bytes, const DumpSink &sink)
{
    Output out(sink);
    return writeDump(bytes, out);
}

} // namespace rvxtool
