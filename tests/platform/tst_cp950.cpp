#include "Cp950Reference.h"
#include "platform/Cp950.h"
#include "platform/Exceptions.h"

#include <optional>
#include <utility>

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

namespace {

using cp950ref::converterDecode;
using cp950ref::converterEncode;

} // namespace

class tst_Cp950 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void textEncodesAndDecodesBackExactly_data();
    void textEncodesAndDecodesBackExactly();
    void encodeRefusesUnencodableAtItsIndex_data();
    void encodeRefusesUnencodableAtItsIndex();
    void encodeLinesMatchesJoinedEncode_data();
    void encodeLinesMatchesJoinedEncode();
    void decodeRefusesMalformedAtItsOffset_data();
    void decodeRefusesMalformedAtItsOffset();
    void refusesEveryBadTrailByte();
    void decodeLinesSplitsAndReportsWholeOffset_data();
    void decodeLinesSplitsAndReportsWholeOffset();
    void pieceEndsAfterLineFeed_data();
    void pieceEndsAfterLineFeed();
    void countsBytesPerCharacter_data();
    void countsBytesPerCharacter();
    void replacesWhatItCannotHold_data();
    void replacesWhatItCannotHold();
    void decodesEveryByteAndPairAsTheConverter();
    void decodesAnywhereInLongerTextAsTheConverter();
    void encodesEveryCharacterAsTheConverter();
};

void tst_Cp950::textEncodesAndDecodesBackExactly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << QStringLiteral("kind#%2") << QByteArray("kind#%2");
    QTest::newRow("chinese") << QStringLiteral("洋貨") << QByteArray::fromHex("ac76b366");
    QTest::newRow("user-defined area") << QStringLiteral("\uE000") << QByteArray::fromHex("fa40");
    QTest::newRow("private use C6A1-C7FC") << QStringLiteral("\uF6B1\uF7A9") << QByteArray::fromHex("c6a1c7fc");
    QTest::newRow("bytes 80 and FF alone") << QStringLiteral("\u0080\uF8F8") << QByteArray::fromHex("80ff");
    QTest::newRow("empty") << QString() << QByteArray();
}

void tst_Cp950::textEncodesAndDecodesBackExactly()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(cp950::encode(text), bytes);
    QCOMPARE(cp950::decode(bytes), text);
    QCOMPARE(cp950::byteLength(text), bytes.size());
}

void tst_Cp950::encodeRefusesUnencodableAtItsIndex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    QTest::newRow("emoji") << QStringLiteral("ab\U0001F600") << 2;
    QTest::newRow("latin accent") << QStringLiteral("caf\u00e9") << 3;
    QTest::newRow("lone high surrogate at the end") << (QStringLiteral("ab") + QChar(0xD83D)) << 2;
    QTest::newRow("lone high surrogate inside") << (QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b")) << 1;
}

void tst_Cp950::encodeRefusesUnencodableAtItsIndex()
{
    QFETCH(QString, text);
    QFETCH(int, index);
    QVERIFY(!cp950::canEncode(text));
    QCOMPARE(cp950::firstUnencodable(text), qsizetype(index));
    QVERIFY_THROWS_EXCEPTION(EEncodingError, cp950::encode(text));
    QVERIFY(cp950::byteLength(text) >= index);
    // Neither a refusal nor a length probe leaves a trace on later checks.
    QVERIFY(cp950::canEncode(QStringLiteral("洋貨")));
    QCOMPARE(cp950::byteLength(QStringLiteral("洋貨")), 4);
    QCOMPARE(cp950::firstUnencodable(QStringLiteral("洋貨")), qsizetype(-1));
}

void tst_Cp950::encodeLinesMatchesJoinedEncode_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("none") << QStringList{};
    QTest::newRow("empty lines") << QStringList{"", ""};
    QTest::newRow("mixed") << QStringList{"kind#%2", "appl_name#%示範貿易"};
    // Longer than one conversion chunk, with a surrogate-free Chinese text across its edge.
    QTest::newRow("many lines") << QStringList(5000, QStringLiteral("基隆港 line of text"));
    QTest::newRow("one long line") << QStringList{QString(200000, QChar(0x6e2f))};
}

void tst_Cp950::encodeLinesMatchesJoinedEncode()
{
    QFETCH(QStringList, lines);
    QString joined;
    for (const QString &line : lines)
        joined += line + QStringLiteral("\r\n");
    QCOMPARE(cp950::encodeLines(lines, u"\r\n"), cp950::encode(joined));
    lines.append(QStringLiteral("caf\u00e9"));
    QVERIFY_THROWS_EXCEPTION(EEncodingError, cp950::encodeLines(lines, u"\r\n"));
}

void tst_Cp950::decodeRefusesMalformedAtItsOffset_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("offset");
    QTest::newRow("lone lead byte at end") << QByteArray::fromHex("41a1") << QStringLiteral("位置 1 ");
    QTest::newRow("bad trail byte") << QByteArray::fromHex("414281304a") << QStringLiteral("位置 2 ");
    QTest::newRow("unmapped pair") << QByteArray::fromHex("41a3c0") << QStringLiteral("位置 1 ");
    QTest::newRow("unmapped pair far in") << QByteArray(QByteArray(50001, 'a') + QByteArray::fromHex("ac76a3c1"))
                                          << QStringLiteral("位置 50003 ");
}

void tst_Cp950::refusesEveryBadTrailByte()
{
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0; trail <= 0xFF; ++trail) {
            // These 63 + 94 values are legal trail bytes; whether such a pair has a character
            // depends on the table, so only the other 99 are tried for a lead byte.
            if ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE))
                continue;
            const char pair[2] = {char(lead), char(trail)};
            const QByteArray bytes(pair, 2);
            QVERIFY_THROWS_EXCEPTION(EEncodingError, cp950::decode(bytes));
        }
    }
}

void tst_Cp950::decodeRefusesMalformedAtItsOffset()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, offset);
    try {
        cp950::decode(bytes);
        QFAIL("decode accepted malformed bytes");
    } catch (const EEncodingError &e) {
        QVERIFY2(e.message().contains(offset), qPrintable(e.message()));
    }
}

void tst_Cp950::decodeLinesSplitsAndReportsWholeOffset_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray line = QByteArray::fromHex("ac76b366") + "[1#@]";  // 洋貨[1#@]
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("CR LF, CR, LF, no final end") << QByteArray("a\r\nb\rc\nd");
    QTest::newRow("LF CR is two ends; empty lines") << QByteArray("\n\ra\n\n\r\n");
    QTest::newRow("many lines over several pieces") << line.repeated(20000).replace("[1#@]", "\r\n");
    QTest::newRow("CR only, longer than a piece") << (QByteArray(70000, 'x') + "\ry\rz");
    QTest::newRow("one line longer than a piece") << (QByteArray("a\r\n") + line.repeated(30000) + "\r\nb\r\n");
    QTest::newRow("CR LF just after a piece") << (QByteArray(65535, 'x') + "\r\n" + QByteArray(70000, 'y') + "\n");
}

void tst_Cp950::decodeLinesSplitsAndReportsWholeOffset()
{
    QFETCH(QByteArray, bytes);
    const QString text = cp950::decode(bytes);
    QStringList expected = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (text.isEmpty() || text.endsWith(QLatin1Char('\r')) || text.endsWith(QLatin1Char('\n')))
        expected.removeLast();
    QCOMPARE(cp950::decodeLines(bytes), expected);
    // The same lines from the bytes themselves.
    QStringList fromBytes;
    for (const QByteArray &line : cp950::splitLines(QByteArrayView(bytes)))
        fromBytes.append(cp950::decode(line));
    QCOMPARE(fromBytes, expected);

    // A fault in a later piece is reported at its offset in the whole text.
    const QByteArray bad = bytes + "\r\n\xa3\xc0";
    try {
        cp950::decodeLines(bad);
        QFAIL("decodeLines accepted an unmapped pair");
    } catch (const EEncodingError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("位置 %1 ").arg(bytes.size() + 2)), qPrintable(e.message()));
    }
}

void tst_Cp950::pieceEndsAfterLineFeed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("end");
    QTest::newRow("rest shorter than the piece") << QByteArray("ab\ncd") << 0 << 10 << 5;
    QTest::newRow("line feed at the last byte") << QByteArray("abc\nde") << 0 << 4 << 4;
    QTest::newRow("line feed after the piece") << QByteArray("abcdef\ngh") << 0 << 2 << 7;
    QTest::newRow("CR LF stays whole") << QByteArray("ab\r\ncd\r\nef") << 0 << 3 << 4;
    QTest::newRow("from the middle") << QByteArray("ab\ncd\nef\ngh") << 3 << 2 << 6;
    QTest::newRow("no line feed") << QByteArray("abcdefgh") << 0 << 2 << 8;
}

// A piece runs up to the first line feed that ends at or after from + size, or to the end of the
// text. From 3 with size 2 reaches 5; the line feed at 5 is included, so the end is 6, counted
// from the start of the bytes.
void tst_Cp950::pieceEndsAfterLineFeed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, from);
    QFETCH(int, size);
    QFETCH(int, end);
    QCOMPARE(cp950::pieceEnd(bytes, from, size), qsizetype(end));
}

void tst_Cp950::countsBytesPerCharacter_data()
{
    QTest::addColumn<QString>("text");
    // One entry per UTF-16 unit and a last one for the total, so empty text still gives a 0.
    QTest::addColumn<QList<qsizetype>>("offsets");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QString>("clipped");
    const QString emoji = QStringLiteral("\U0001F600");
    QTest::newRow("ascii") << QStringLiteral("abc") << QList<qsizetype>{0, 1, 2, 3} << 2 << QStringLiteral("ab");
    QTest::newRow("fits") << QStringLiteral("abc") << QList<qsizetype>{0, 1, 2, 3} << 3 << QStringLiteral("abc");
    // The character 貨 would end at byte 5, beyond the limit of 4, so the clip stops at 3 bytes.
    QTest::newRow("no half character") << QStringLiteral("a洋貨") << QList<qsizetype>{0, 1, 3, 5} << 4
                                       << QStringLiteral("a洋");
    QTest::newRow("nothing fits") << QStringLiteral("洋") << QList<qsizetype>{0, 2} << 1 << QString();
    // A character CP950 cannot hold counts one byte, as its substitute would;
    // both halves of a surrogate pair start at the same byte.
    QTest::newRow("surrogate pair") << (QStringLiteral("a") + emoji + QStringLiteral("b"))
                                    << QList<qsizetype>{0, 1, 1, 2, 3} << 2 << (QStringLiteral("a") + emoji);
    QTest::newRow("empty") << QString() << QList<qsizetype>{0} << 0 << QString();
}

void tst_Cp950::countsBytesPerCharacter()
{
    QFETCH(QString, text);
    QFETCH(QList<qsizetype>, offsets);
    QFETCH(int, maxBytes);
    QFETCH(QString, clipped);
    QCOMPARE(cp950::byteOffsets(text), offsets);
    QCOMPARE(cp950::byteLength(text), offsets.last());
    QCOMPARE(cp950::clipToByteLength(text, maxBytes), clipped);
}

void tst_Cp950::replacesWhatItCannotHold_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("replaced");
    QTest::addColumn<QString>("first");  // the first character it cannot hold
    QTest::newRow("all encodable") << QStringLiteral("洋貨 ab") << QStringLiteral("洋貨 ab") << QString();
    QTest::newRow("latin accent") << QStringLiteral("caf\u00e9 洋") << QStringLiteral("caf? 洋") << QStringLiteral("\u00e9");
    QTest::newRow("surrogate pair is one character")
        << QStringLiteral("a\U0001F600b\U0001F601") << QStringLiteral("a?b?") << QStringLiteral("\U0001F600");
    QTest::newRow("lone high surrogate") << (QStringLiteral("a") + QChar(0xD83D)) << QStringLiteral("a?")
                                         << QString(QChar(0xD83D));
}

void tst_Cp950::replacesWhatItCannotHold()
{
    QFETCH(QString, text);
    QFETCH(QString, replaced);
    QFETCH(QString, first);
    QCOMPARE(cp950::replaceUnencodable(text, u'?'), replaced);
    // The substitute itself must be encodable, or the replaced text would be refused in turn.
    QVERIFY(cp950::canEncode(replaced));
    const qsizetype at = cp950::firstUnencodable(text);
    // The index from firstUnencodable marks only the first unit; characterAt widens it to both
    // halves of a pair. Index -1 means there is nothing to fetch.
    QCOMPARE(at >= 0 ? cp950::characterAt(text, at) : QString(), first);
}

// Every single byte and every sequence of two bytes decodes to what the
// converter gives, and is refused where the converter refuses it.
void tst_Cp950::decodesEveryByteAndPairAsTheConverter()
{
    int accepted = 0;
    for (int first = 0; first < 0x100; ++first) {
        for (int second = -1; second < 0x100; ++second) {
            QByteArray bytes(1, char(first));
            if (second >= 0)
                bytes += char(second);
            const std::optional<QString> expected = converterDecode(bytes);
            try {
                const QString text = cp950::decode(bytes);
                QVERIFY2(expected && text == *expected, bytes.toHex().constData());
                ++accepted;
            } catch (const EEncodingError &) {
                QVERIFY2(!expected, bytes.toHex().constData());
            }
        }
    }
    QVERIFY(accepted > 0x8000);  // the loop compared real conversions, not refusals only
}

// A sequence anywhere in a longer text, at every place against the eight
// bytes the decoder takes at a time: the converter's text or its refusal,
// with the position of the fault.
void tst_Cp950::decodesAnywhereInLongerTextAsTheConverter()
{
    const QList<QByteArray> sequences = {
        QByteArray::fromHex("ac76"),       // a pair
        QByteArray::fromHex("ac76b366a4a4"),  // a run of pairs
        QByteArray::fromHex("a45b"),       // a pair whose trail is ASCII
        QByteArray::fromHex("80ff"),       // bytes that are characters alone
        QByteArray::fromHex("a3c0"),       // an unmapped pair
        QByteArray::fromHex("8130"),       // a lead byte without a trail
        QByteArray::fromHex("a4"),         // a lead byte at the end (or before ASCII)
    };
    for (const QByteArray &sequence : sequences) {
        for (int before = 0; before <= 17; ++before) {
            for (int after : {0, 1, 7, 9, 16}) {
                const QByteArray bytes = QByteArray(before, 'x') + sequence + QByteArray(after, 'y');
                const std::optional<QString> expected = converterDecode(bytes);
                try {
                    const QString text = cp950::decode(bytes);
                    QVERIFY2(expected && text == *expected, bytes.toHex().constData());
                    QCOMPARE(cp950::decodeLines(bytes), QStringList{text});
                } catch (const EEncodingError &e) {
                    QVERIFY2(!expected, bytes.toHex().constData());
                    QVERIFY2(e.message().contains(QStringLiteral("位置 %1 ").arg(before)), qPrintable(e.message()));
                    QVERIFY_THROWS_EXCEPTION(EEncodingError, cp950::decodeLines(bytes));
                }
                QCOMPARE(cp950::isText(bytes), expected.has_value());
            }
        }
    }
}

// Every UTF-16 unit alone (the surrogates too) and every character outside
// the BMP: the codec has a form where the converter has one, the same
// bytes, and counts as many bytes as the converter puts in a character's
// place when it has none.
void tst_Cp950::encodesEveryCharacterAsTheConverter()
{
    for (char32_t u = 0; u < 0x110000; ++u) {
        const QString text = QString::fromUcs4(&u, 1);
        const auto [bytes, ok] = converterEncode(text);
        const QByteArray name = QByteArray::number(quint32(u), 16);
        QCOMPARE(cp950::firstUnencodable(text), ok ? -1 : 0);
        if (ok)
            QVERIFY2(cp950::encode(text) == bytes, name.constData());
        // A high surrogate alone waits in the converter for its pair and
        // comes out as one substitute byte before whatever follows it.
        const qsizetype length = QChar::isHighSurrogate(u) ? converterEncode(text + u'a').first.size() - 1 : bytes.size();
        QVERIFY2(cp950::byteLength(text) == length, name.constData());
    }
}

QTEST_GUILESS_MAIN(tst_Cp950)
#include "tst_cp950.moc"
