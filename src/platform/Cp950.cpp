#include "Cp950.h"

#include "Exceptions.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QList>

#include <optional>

namespace cp950 {
namespace {

constexpr const char *kCodecName = "windows-950";

bool isLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
bool isTrail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE); }

// Offset of the first byte sequence that is not well-formed CP950, or -1.
// Single bytes 0x00-0x80 and 0xFF map to characters of their own; every
// other byte leads a pair whose second byte must be a trail byte.
qsizetype firstMalformed(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (!isLead(p[i]))
            continue;
        if (i + 1 >= n || !isTrail(p[i + 1]))
            return i;
        ++i;
    }
    return -1;
}

// Offset of the first well-formed pair that code page 950 leaves unmapped,
// or -1. `bytes` must be well-formed (firstMalformed() found nothing). The
// text is tried in pieces that end on a character boundary, so a fault at
// the end of a large file costs a few thousand conversions, not one per
// character; only the piece that fails is tried pair by pair.
qsizetype firstUnmapped(const QByteArray &bytes)
{
    constexpr qsizetype kPiece = 4096;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto fails = [&](qsizetype from, qsizetype to) {
        QStringDecoder decoder(kCodecName, QStringConverter::Flag::Stateless);
        const QString text = decoder.decode(QByteArrayView(bytes.constData() + from, to - from));
        return decoder.hasError() || text.contains(QChar(QChar::ReplacementCharacter));
    };
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = start;
        while (end < bytes.size() && end - start < kPiece)
            end += isLead(p[end]) ? 2 : 1;
        end = qMin(end, bytes.size());
        if (fails(start, end)) {
            for (qsizetype i = start; i < end; ++i) {
                if (!isLead(p[i]))
                    continue;
                if (fails(i, qMin(i + 2, bytes.size())))
                    return i;
                ++i;
            }
        }
        start = end;
    }
    return -1;
}

bool isAscii(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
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

QString describe(char32_t ucs)
{
    return QStringLiteral("U+") + QString::number(quint32(ucs), 16).rightJustified(4, QLatin1Char('0')).toUpper();
}

// Appends the lines of `text` to `lines`: CR LF, a lone CR or a lone LF ends
// a line; no empty line follows a final line end.
void appendLines(QStringList &lines, QStringView text)
{
    const QChar *p = text.data();
    const qsizetype size = text.size();
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = p[i].unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(QString(p + lineStart, i - lineStart));
        if (c == u'\r' && i + 1 < size && p[i + 1] == QLatin1Char('\n'))
            ++i;
        lineStart = i + 1;
    }
    if (lineStart < size)
        lines.append(QString(p + lineStart, size - lineStart));
}

} // namespace

QByteArray encode(const QString &text)
{
    QStringEncoder encoder(kCodecName);
    QByteArray out = encoder.encode(text);
    if (!encoder.hasError() && !endsInHalfPair(text))
        return out;
    const qsizetype at = firstUnencodable(text);
    const char32_t ucs = at >= 0 ? text.mid(at, 2).toUcs4().value(0) : 0;
    throw EEncodingError(QStringLiteral("字元「%1」(%2) 無法以 Big5 (CP950) 表示，位置 %3")
                             .arg(at >= 0 ? text.mid(at, QChar::isHighSurrogate(text.at(at).unicode()) ? 2 : 1) : QString())
                             .arg(describe(ucs))
                             .arg(at + 1));
}

QByteArray encodeLines(const QStringList &lines, QStringView lineEnd)
{
    // Lines are gathered into chunks so the converter runs a few hundred
    // times for a large file, not once per line.
    constexpr qsizetype kChunk = 64 * 1024;
    qsizetype chars = 0;
    for (const QString &line : lines)
        chars += line.size() + lineEnd.size();
    QStringEncoder encoder(kCodecName);
    QByteArray out;
    out.resize(encoder.requiredSpace(chars));
    char *p = out.data();
    QString chunk;
    chunk.reserve(kChunk);
    for (const QString &line : lines) {
        if (!chunk.isEmpty() && chunk.size() + line.size() + lineEnd.size() > kChunk) {
            p = encoder.appendToBuffer(p, chunk);
            chunk.resize(0);
        }
        chunk += line;
        chunk += lineEnd;
    }
    p = encoder.appendToBuffer(p, chunk);
    if (encoder.hasError()) {
        QString text;
        text.reserve(chars);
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
    // every unmapped sequence; the slower scans only locate the fault.
    QStringDecoder decoder(kCodecName, QStringConverter::Flag::Stateless);
    QString out = decoder.decode(bytes);
    if (!decoder.hasError() && !out.contains(QChar(QChar::ReplacementCharacter)))
        return out;
    qsizetype bad = firstMalformed(bytes);
    if (bad < 0)
        bad = firstUnmapped(bytes);
    if (bad < 0)
        throw EEncodingError(QStringLiteral("不是 Big5 (CP950) 文字"));
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    QString seq = QStringLiteral("%1").arg(p[bad], 2, 16, QLatin1Char('0')).toUpper();
    if (bad + 1 < bytes.size() && isLead(p[bad]))
        seq += QStringLiteral(" %1").arg(p[bad + 1], 2, 16, QLatin1Char('0')).toUpper();
    throw EEncodingError(QStringLiteral("不是 Big5 (CP950) 文字：位元組位置 %1 (0x%2)").arg(bad).arg(seq));
}

QStringList splitLines(QStringView text)
{
    QStringList lines;
    appendLines(lines, text);
    return lines;
}

QStringList decodeLines(const QByteArray &bytes)
{
    // A piece ends just after an LF, so no line and no CR LF pair is ever cut
    // (CR and LF are never the second byte of a character). Pieces of about
    // this many bytes stay in the cache between conversion and split.
    constexpr qsizetype kPiece = 64 * 1024;
    QStringDecoder decoder(kCodecName, QStringConverter::Flag::Stateless);
    QStringList lines;
    QString buffer;
    const char *data = bytes.constData();
    const qsizetype n = bytes.size();
    for (qsizetype start = 0; start < n;) {
        qsizetype end = n;
        if (n - start > kPiece) {
            qsizetype lf = QByteArrayView(data + start, kPiece).lastIndexOf('\n');
            if (lf < 0)
                lf = QByteArrayView(data + start, n - start).indexOf('\n', kPiece);
            if (lf >= 0)
                end = start + lf + 1;
        }
        const QByteArrayView piece(data + start, end - start);
        buffer.resize(decoder.requiredSpace(piece.size()));
        const QChar *pieceEnd = decoder.appendToBuffer(buffer.data(), piece);
        const QStringView text(buffer.constData(), pieceEnd - buffer.constData());
        if (decoder.hasError() || text.contains(QChar(QChar::ReplacementCharacter))) {
            // The whole text again: decode() throws, naming the byte offset.
            lines.clear();
            appendLines(lines, decode(bytes));
            return lines;
        }
        appendLines(lines, text);
        start = end;
    }
    return lines;
}

qsizetype firstUnencodable(const QString &text)
{
    if (isAscii(text) || encodes(text))
        return -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        if (!encodes(QStringView(text).mid(i, len)))
            return i;
        i += len - 1;
    }
    return -1;
}

bool canEncode(const QString &text)
{
    return isAscii(text) || encodes(text);
}

qsizetype byteLength(const QString &text)
{
    if (isAscii(text))
        return text.size();
    if (endsInHalfPair(text))
        return byteLength(text.chopped(1)) + 1;
    return QByteArray(probeEncoder().encode(text)).size();
}

} // namespace cp950
