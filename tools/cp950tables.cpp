// Writes the CP950 codec's tables (src/platform/Cp950Tables.h) as a C++
// source file, asking the windows-950 converter (ICU's, through Qt) about
// every single byte, every lead and trail byte pair and every character
// alone. Exits 1, writing nothing, when the converter breaks one of the
// properties the codec relies on.
//
//   cp950tables OUT.cpp
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char *kCodecName = "windows-950";
constexpr unsigned kFirstLead = 0x81;
constexpr unsigned kLastLead = 0xFE;
constexpr quint16 kNoForm = 0;
constexpr quint16 kNoFormSilent = 0xFFFF;

[[noreturn]] void fail(const char *what, unsigned value)
{
    std::fprintf(stderr, "cp950tables: %s (0x%X)\n", what, value);
    std::exit(1);
}

bool isTrail(unsigned b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE); }

// The one BMP unit `bytes` decode to alone, or 0 when the converter
// refuses them (an error, a replacement character, or not one unit).
char16_t decodeAlone(const QByteArray &bytes)
{
    QStringDecoder decoder(kCodecName, QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        fail("the converter is not available", 0);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError() || text.size() != 1 || text.at(0) == QChar::ReplacementCharacter)
        return 0;
    return text.at(0).unicode();
}

struct Encoded {
    bool ok;
    QByteArray bytes;  // the form, or the substitute when !ok
};

Encoded encodeAlone(const QString &text)
{
    QStringEncoder encoder(kCodecName, QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(text);
    return {!encoder.hasError(), bytes};
}

QByteArray table(const char *type, const char *name, const QList<quint32> &values, int digits)
{
    QByteArray out = QByteArray("const ") + type + ' ' + name + '[' + QByteArray::number(values.size()) + "] = {";
    for (qsizetype i = 0; i < values.size(); ++i) {
        out += i % 12 ? " " : "\n   ";
        out += "0x" + QByteArray::number(values.at(i), 16).rightJustified(digits, '0') + ',';
    }
    return out + "\n};\n\n";
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: cp950tables OUT.cpp\n");
        return 2;
    }

    QList<quint32> high;
    for (unsigned b = 0; b < 0x100; ++b) {
        const char16_t c = decodeAlone(QByteArray(1, char(b)));
        if (b < 0x80 && c != b)
            fail("an ASCII byte is not itself", b);
        if (b >= kFirstLead && b <= kLastLead && c != 0)
            fail("a lead byte is a character alone", b);
        if (b >= 0x80 && c != 0 && c < 0x80)
            fail("a byte above ASCII decodes to ASCII", b);
        if (b >= 0x80)
            high.append(c);
    }

    QList<quint32> pairs;
    for (unsigned lead = kFirstLead; lead <= kLastLead; ++lead) {
        for (unsigned trail = 0; trail < 0x100; ++trail) {
            const char bytes[2] = {char(lead), char(trail)};
            const char16_t c = decodeAlone(QByteArray(bytes, 2));
            if (c != 0 && !isTrail(trail))
                fail("a pair with a byte that is no trail decodes", lead << 8 | trail);
            if (c != 0 && (c < 0x80 || QChar::isSurrogate(c)))
                fail("a pair decodes to ASCII or a surrogate", lead << 8 | trail);
            pairs.append(c);
        }
    }

    QList<quint32> encode;
    for (char32_t u = 0; u < 0x10000; ++u) {
        if (QChar::isSurrogate(u)) {
            encode.append(kNoForm);
            continue;
        }
        const Encoded e = encodeAlone(QString(QChar(char16_t(u))));
        quint16 value = 0;
        if (!e.ok)
            value = e.bytes.isEmpty() ? kNoFormSilent : kNoForm;
        else if (e.bytes.size() == 1)
            value = quint8(e.bytes[0]);
        else if (e.bytes.size() == 2 && quint8(e.bytes[0]) >= kFirstLead && quint8(e.bytes[0]) <= kLastLead)
            value = quint16(quint8(e.bytes[0]) << 8 | quint8(e.bytes[1]));
        else
            fail("a character has a form of neither one byte nor a pair", u);
        if (!e.ok && e.bytes.size() > 1)
            fail("the substitute for a character is longer than a byte", u);
        if (u < 0x80 && value != u)
            fail("an ASCII character is not itself", u);
        encode.append(value);
    }

    QByteArray silent;
    int silentCount = 0;
    for (char32_t u = 0x10000, first = 0; u <= 0x110000; ++u) {
        bool isSilent = false;
        if (u < 0x110000) {
            const Encoded e = encodeAlone(QString::fromUcs4(&u, 1));
            if (e.ok)
                fail("a character outside the BMP has a form", u);
            if (e.bytes.size() > 1)
                fail("the substitute for a character is longer than a byte", u);
            isSilent = e.bytes.isEmpty();
        }
        if (isSilent && first == 0)
            first = u;
        if (!isSilent && first != 0) {
            silent += "    {0x" + QByteArray::number(quint32(first), 16) + ", 0x" + QByteArray::number(quint32(u - 1), 16)
                      + "},\n";
            ++silentCount;
            first = 0;
        }
    }
    if (silentCount == 0)
        silent = "    {0, 0},\n";  // no array of zero size; the count says there is none

    QByteArray out = "// Written by tools/cp950tables.cpp from the windows-950 converter; do not edit.\n"
                     "#include \"platform/Cp950Tables.h\"\n\n"
                     "namespace cp950::tables {\n\n";
    out += table("char16_t", "kHigh", high, 4);
    out += table("char16_t", "kPair", pairs, 4);
    out += table("quint16", "kEncode", encode, 4);
    out += "const Range kSilentSupplementary[] = {\n" + silent + "};\n";
    out += "const int kSilentSupplementaryCount = " + QByteArray::number(silentCount) + ";\n\n";
    out += "} // namespace cp950::tables\n";

    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(out) != out.size() || !file.flush()) {
        std::fprintf(stderr, "cp950tables: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
