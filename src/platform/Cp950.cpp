#include "Cp950.h"

#include "Cp950Tables.h"
#include "Exceptions.h"
#include "resources/Messages.h"

#include <QtAlgorithms>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace cp950 {
namespace {

namespace t = tables;

bool isTrail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE); }

constexpr quint64 kHighBits = 0x8080808080808080ULL;

// Decodes [p, end) to `d`; the end of what was written, or nullptr at the
// first sequence that is not CP950. Every character is one byte or a lead
// byte with its trail and becomes one UTF-16 unit, so `d` needs room for
// end - p units (and d never runs ahead of p).
char16_t *decodeTo(const unsigned char *p, const unsigned char *const end, char16_t *d)
{
    for (;;) {
        // Eight bytes at a time are widened as ASCII; the output moves on
        // by the ASCII bytes before the first other one.
        quint64 high = 0;
        while (end - p >= 8) {
            const quint64 word = qFromLittleEndian<quint64>(p);  // p[0] in the low byte
            for (int i = 0; i < 8; ++i)
                d[i] = p[i];
            high = word & kHighBits;
            if (high) {
                const int ascii = qCountTrailingZeroBits(high) / 8;
                p += ascii;
                d += ascii;
                break;
            }
            p += 8;
            d += 8;
        }
        if (!high) {
            // Fewer than eight bytes are left.
            while (p < end && *p < 0x80)
                *d++ = *p++;
            if (p == end)
                return d;
        }
        // A run of characters that are not ASCII.
        do {
            const unsigned char b = *p;
            if (t::isLead(b)) {
                if (end - p < 2)
                    return nullptr;
                const char16_t c = t::pair(b, p[1]);
                if (!c)
                    return nullptr;
                *d++ = c;
                p += 2;
            } else {
                const char16_t c = t::kHigh[b - 0x80];
                if (!c)
                    return nullptr;
                *d++ = c;
                ++p;
            }
        } while (p < end && *p >= 0x80);
        if (p == end)
            return d;
    }
}

// Encodes [s, end) to `d` (room for two bytes a unit); the end of what was
// written, or nullptr at the first unit without a form (every surrogate:
// no character outside the BMP has one).
char *encodeTo(const char16_t *s, const char16_t *end, char *d)
{
    for (; s < end; ++s) {
        const char16_t u = *s;
        if (u < 0x80) {
            *d++ = char(u);
            continue;
        }
        const quint16 v = t::kEncode[u];
        if (v == t::kNoForm || v == t::kNoFormSilent)
            return nullptr;
        if (v < 0x100) {
            *d++ = char(v);
        } else {
            *d++ = char(v >> 8);
            *d++ = char(v & 0xFF);
        }
    }
    return d;
}

bool isSilentSupplementary(char32_t c)
{
    const t::Range *begin = t::kSilentSupplementary;
    const t::Range *end = begin + t::kSilentSupplementaryCount;
    const t::Range *r = std::upper_bound(begin, end, c, [](char32_t v, const t::Range &x) { return v < x.first; });
    return r != begin && c <= (r - 1)->last;
}

// 2 for a surrogate pair that starts at `index`, else 1.
qsizetype characterLength(QStringView text, qsizetype index)
{
    return text[index].isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate() ? 2 : 1;
}

// The bytes of the character that starts at `index` (characterLength()
// units): its form's, or for a character without one what the converter
// puts in its place (one substitute byte, or nothing for an ignorable
// character).
qsizetype characterBytes(QStringView text, qsizetype index)
{
    const char16_t u = text[index].unicode();
    if (u < 0x80)
        return 1;
    if (characterLength(text, index) == 2)
        return isSilentSupplementary(QChar::surrogateToUcs4(u, text[index + 1].unicode())) ? 0 : 1;
    const quint16 v = t::kEncode[u];
    if (v == t::kNoFormSilent)
        return 0;
    return v == t::kNoForm || v < 0x100 ? 1 : 2;
}

// Offset of the first byte sequence that is not well-formed CP950, or -1:
// a lead byte without a trail byte after it.
qsizetype firstMalformed(QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (!t::isLead(bytes[i]))
            continue;
        if (i + 1 >= bytes.size() || !isTrail(bytes[i + 1]))
            return i;
        ++i;
    }
    return -1;
}

// Offset of the first well-formed character that CP950 does not map, or -1.
qsizetype firstUnmapped(QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char b = bytes[i];
        if (b < 0x80)
            continue;
        if (!t::isLead(b)) {
            if (!t::kHigh[b - 0x80])
                return i;
        } else if (i + 1 < bytes.size()) {
            if (!t::pair(b, bytes[i + 1]))
                return i;
            ++i;
        }
    }
    return -1;
}

QString codePointName(char32_t ucs)
{
    return QStringLiteral("U+") + QString::number(quint32(ucs), 16).rightJustified(4, QLatin1Char('0')).toUpper();
}

QString hexByte(unsigned char b)
{
    return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
}

// Calls `take` with every line of `text` (a QStringView or QByteArrayView):
// CR LF, a lone CR or a lone LF ends a line; no empty line follows a final
// line end.
template <typename View, typename Take>
void forEachLine(View text, Take take)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        take(text.sliced(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        take(text.sliced(start));
}

} // namespace

bool isText(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = p + bytes.size();
    for (;;) {
        // ASCII eight bytes at a time, up to the first other byte.
        quint64 high = 0;
        while (end - p >= 8) {
            high = qFromLittleEndian<quint64>(p) & kHighBits;
            if (high) {
                p += qCountTrailingZeroBits(high) / 8;
                break;
            }
            p += 8;
        }
        if (!high) {
            while (p < end && *p < 0x80)
                ++p;
            if (p == end)
                return true;
        }
        // A run of characters that are not ASCII.
        do {
            const unsigned char b = *p;
            if (t::isLead(b)) {
                if (end - p < 2 || !t::pair(b, p[1]))
                    return false;
                p += 2;
            } else {
                if (!t::kHigh[b - 0x80])
                    return false;
                ++p;
            }
        } while (p < end && *p >= 0x80);
        if (p == end)
            return true;
    }
}

[[noreturn]] void throwNotCp950(QByteArrayView bytes)
{
    // A malformed sequence anywhere is named before an unmapped one.
    qsizetype bad = firstMalformed(bytes);
    if (bad < 0)
        bad = firstUnmapped(bytes);
    if (bad < 0)
        throw EEncodingError(msg(Msg::NotCp950Text));
    QString sequence = hexByte(bytes[bad]);
    if (bad + 1 < bytes.size() && t::isLead(bytes[bad]))
        sequence += QLatin1Char(' ') + hexByte(bytes[bad + 1]);
    throw EEncodingError(msg(Msg::NotCp950TextAt).arg(QString::number(bad), sequence));
}

QByteArray encode(QStringView text)
{
    QByteArray out(2 * text.size(), Qt::Uninitialized);
    const char16_t *s = text.utf16();
    if (char *end = encodeTo(s, s + text.size(), out.data())) {
        out.truncate(end - out.constData());
        return out;
    }
    const qsizetype at = firstUnencodable(text);
    const QString character = at >= 0 ? characterAt(text, at) : QString();
    throw EEncodingError(
        msg(Msg::CannotEncode).arg(character, codePointName(character.toUcs4().value(0)), QString::number(at + 1)));
}

QByteArray encodeLines(const QStringList &lines, QStringView lineEnd)
{
    const QByteArray end = encode(lineEnd);
    qsizetype chars = 0;
    for (const QString &line : lines)
        chars += line.size();
    QByteArray out(2 * chars + lines.size() * end.size(), Qt::Uninitialized);
    char *p = out.data();
    for (const QString &line : lines) {
        const char16_t *s = QStringView(line).utf16();
        p = encodeTo(s, s + line.size(), p);
        if (!p) {
            QString text;
            for (const QString &l : lines) {
                text += l;
                text += lineEnd;
            }
            encode(text);  // throws, naming the character and its position
        }
        p = std::copy(end.begin(), end.end(), p);
    }
    out.truncate(p - out.constData());
    return out;
}

QString decode(const QByteArray &bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    char16_t *begin = reinterpret_cast<char16_t *>(out.data());
    char16_t *end = decodeTo(p, p + bytes.size(), begin);
    if (!end)
        throwNotCp950(bytes);
    out.truncate(end - begin);
    return out;
}

QStringList decodeLines(const QByteArray &bytes)
{
    QStringList lines;
    const auto *const base = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto *const stop = base + bytes.size();
    for (const unsigned char *p = base; p < stop;) {
        // The line runs to the first CR or LF: CR and LF never stand inside
        // a two-byte character.
        const auto *lf = static_cast<const unsigned char *>(std::memchr(p, '\n', size_t(stop - p)));
        const unsigned char *lineEnd = lf ? lf : stop;
        if (const void *cr = std::memchr(p, '\r', size_t(lineEnd - p)))
            lineEnd = static_cast<const unsigned char *>(cr);
        QString line(lineEnd - p, Qt::Uninitialized);
        char16_t *begin = reinterpret_cast<char16_t *>(line.data());
        char16_t *end = decodeTo(p, lineEnd, begin);
        if (!end)
            throwNotCp950(bytes);
        line.truncate(end - begin);
        lines.append(std::move(line));
        p = lineEnd;
        if (p < stop && *p++ == '\r' && p < stop && *p == '\n')
            ++p;
    }
    return lines;
}

QStringList splitLines(QStringView text)
{
    QStringList lines;
    forEachLine(text, [&lines](QStringView line) { lines.append(line.toString()); });
    return lines;
}

QList<QByteArray> splitLines(QByteArrayView bytes)
{
    QList<QByteArray> lines;
    forEachLine(bytes, [&lines](QByteArrayView line) { lines.append(line.toByteArray()); });
    return lines;
}

qsizetype pieceEnd(QByteArrayView bytes, qsizetype from, qsizetype size)
{
    if (bytes.size() - from <= size)
        return bytes.size();
    const qsizetype lf = bytes.indexOf('\n', from + size - 1);
    return lf < 0 ? bytes.size() : lf + 1;
}

bool canEncode(QStringView text)
{
    return firstUnencodable(text) < 0;
}

qsizetype firstUnencodable(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u >= 0x80 && (t::kEncode[u] == t::kNoForm || t::kEncode[u] == t::kNoFormSilent))
            return i;
    }
    return -1;
}

QString characterAt(QStringView text, qsizetype index)
{
    return text.sliced(index, characterLength(text, index)).toString();
}

QString replaceUnencodable(QStringView text, QChar substitute)
{
    if (canEncode(text))
        return text.toString();
    QString replaced;
    replaced.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const QStringView character = text.sliced(i, characterLength(text, i));
        if (canEncode(character))
            replaced += character;
        else
            replaced += substitute;
        i += character.size();
    }
    return replaced;
}

qsizetype byteLength(QStringView text)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); i += characterLength(text, i))
        bytes += characterBytes(text, i);
    return bytes;
}

QList<qsizetype> byteOffsets(QStringView text)
{
    QList<qsizetype> offsets;
    offsets.reserve(text.size() + 1);
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = characterLength(text, i);
        offsets.insert(offsets.size(), length, bytes);
        bytes += characterBytes(text, i);
        i += length;
    }
    offsets.append(bytes);
    return offsets;
}

QString clipToByteLength(const QString &text, qsizetype maxBytes)
{
    qsizetype end = 0;
    qsizetype bytes = 0;
    while (end < text.size()) {
        bytes += characterBytes(text, end);
        if (bytes > maxBytes)
            return text.left(end);
        end += characterLength(text, end);
    }
    return text;
}

} // namespace cp950
