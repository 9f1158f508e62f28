#include "Cp950.h"

#include "Exceptions.h"
#include "resources/Messages.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <optional>

namespace cp950 {
namespace {

constexpr const char *kCodecName = "windows-950";

bool isLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
bool isTrail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE); }

// Offset of the first byte sequence that is not well-formed CP950, or -1.
// Single bytes 0x00-0x80 and 0xFF map to characters of their own; every
// other byte leads a pair whose second byte must be a trail byte.
qsizetype firstMalformed(QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (!isLead(bytes[i]))
            continue;
        if (i + 1 >= bytes.size() || !isTrail(bytes[i + 1]))
            return i;
        ++i;
    }
    return -1;
}

// Byte offset of character `index` of the decoded form of well-formed
// CP950: every character is one byte or a lead byte with its trail, and
// decodes to one code unit (an unmapped pair to one U+FFFD).
qsizetype byteOffsetOfCharacter(QByteArrayView bytes, qsizetype index)
{
    qsizetype at = 0;
    for (qsizetype i = 0; i < index && at < bytes.size(); ++i)
        at += isLead(bytes[at]) ? 2 : 1;
    return at;
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// 2 for a surrogate pair that starts at `index`, else 1.
qsizetype characterLength(QStringView text, qsizetype index)
{
    return text[index].isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate() ? 2 : 1;
}

// One encoder per thread for the many small probes of validation; opening
// a converter costs far more than converting a short text. Stateless, so
// nothing of one probe (a high surrogate waiting for its pair) carries
// into the next; an encoder keeps its error flag, so one that met an error
// is replaced.
QStringEncoder &probeEncoder()
{
    thread_local std::optional<QStringEncoder> encoder;
    if (!encoder || encoder->hasError())
        encoder.emplace(kCodecName, QStringConverter::Flag::Stateless);
    return *encoder;
}

// A high surrogate at the end waits in the converter for its pair, so the
// converter reports nothing; it is a character CP950 cannot hold.
bool endsInHalfPair(QStringView text)
{
    return !text.isEmpty() && text.back().isHighSurrogate();
}

// True when `text` encodes without error.
bool encodes(QStringView text)
{
    if (endsInHalfPair(text))
        return false;
    QStringEncoder &encoder = probeEncoder();
    const QByteArray bytes = encoder.encode(text);
    Q_UNUSED(bytes);
    return !encoder.hasError();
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

QByteArray encode(QStringView text)
{
    QStringEncoder encoder(kCodecName);
    QByteArray out = encoder.encode(text);
    if (!encoder.hasError() && !endsInHalfPair(text))
        return out;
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
    // Stateless: nothing of one line waits in the converter for the next.
    QStringEncoder encoder(kCodecName, QStringConverter::Flag::Stateless);
    QByteArray out(encoder.requiredSpace(chars) + lines.size() * end.size(), Qt::Uninitialized);
    char *p = out.data();
    bool halfPair = false;
    for (const QString &line : lines) {
        p = encoder.appendToBuffer(p, line);
        p = std::copy(end.begin(), end.end(), p);
        halfPair = halfPair || endsInHalfPair(line);
    }
    if (encoder.hasError() || halfPair) {
        QString text;
        for (const QString &line : lines) {
            text += line;
            text += lineEnd;
        }
        return encode(text);  // throws, naming the character and its position
    }
    out.truncate(p - out.constData());
    return out;
}

QString decode(const QByteArray &bytes)
{
    // Stateless: a lead byte cut off at the end is an error, not a character
    // held back for a later call. The converter flags every malformed and
    // every unmapped sequence; the scans after it only locate the fault.
    QStringDecoder decoder(kCodecName, QStringConverter::Flag::Stateless);
    QString out = decoder.decode(bytes);
    const qsizetype unmapped = out.indexOf(QChar(QChar::ReplacementCharacter));
    if (!decoder.hasError() && unmapped < 0)
        return out;
    qsizetype bad = firstMalformed(bytes);
    if (bad < 0 && unmapped >= 0)
        bad = byteOffsetOfCharacter(bytes, unmapped);
    if (bad < 0)
        throw EEncodingError(msg(Msg::NotCp950Text));
    QString sequence = hexByte(bytes[bad]);
    if (bad + 1 < bytes.size() && isLead(bytes[bad]))
        sequence += QLatin1Char(' ') + hexByte(bytes[bad + 1]);
    throw EEncodingError(msg(Msg::NotCp950TextAt).arg(QString::number(bad), sequence));
}

QStringList decodeLines(const QByteArray &bytes)
{
    // A piece of about this many bytes stays in the cache between its
    // conversion and its split; the converter writes into one buffer.
    constexpr qsizetype kPiece = 64 * 1024;
    QStringDecoder decoder(kCodecName, QStringConverter::Flag::Stateless);
    QStringList lines;
    QString buffer;
    for (qsizetype start = 0; start < bytes.size();) {
        const qsizetype end = pieceEnd(bytes, start, kPiece);
        const QByteArrayView piece = QByteArrayView(bytes).sliced(start, end - start);
        buffer.resize(decoder.requiredSpace(piece.size()));
        const QStringView text(buffer.constData(), decoder.appendToBuffer(buffer.data(), piece));
        if (decoder.hasError() || text.contains(QChar(QChar::ReplacementCharacter)))
            return splitLines(decode(bytes));  // throws, naming the byte offset in the whole text
        forEachLine(text, [&lines](QStringView line) { lines.append(line.toString()); });
        start = end;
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
    return isAscii(text) || encodes(text);
}

qsizetype firstUnencodable(QStringView text)
{
    if (canEncode(text))
        return -1;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = characterLength(text, i);
        if (!encodes(text.sliced(i, length)))
            return i;
        i += length;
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
    if (isAscii(text))
        return text.size();
    if (endsInHalfPair(text))
        return byteLength(text.chopped(1)) + 1;
    return QByteArray(probeEncoder().encode(text)).size();
}

QList<qsizetype> byteOffsets(QStringView text)
{
    QList<qsizetype> offsets;
    offsets.reserve(text.size() + 1);
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = characterLength(text, i);
        offsets.insert(offsets.size(), length, bytes);
        bytes += byteLength(text.sliced(i, length));
        i += length;
    }
    offsets.append(bytes);
    return offsets;
}

QString clipToByteLength(const QString &text, qsizetype maxBytes)
{
    if (byteLength(text) <= maxBytes)
        return text;
    qsizetype end = 0;
    qsizetype bytes = 0;
    while (end < text.size()) {
        const qsizetype length = characterLength(text, end);
        bytes += byteLength(QStringView(text).sliced(end, length));
        if (bytes > maxBytes)
            break;
        end += length;
    }
    return text.left(end);
}

} // namespace cp950
