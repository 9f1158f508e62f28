// The compact rows of a client dataset: every value comes back as the
// QVariant it was stored as (type and null included) in a column of any
// width, texts read as UTF-8 come back as Qt decodes them, values change
// in place any number of times, and rows survive growing past a block,
// truncating and squeezing.
#include "data/RowStore.h"

#include <QDateTime>
#include <QTest>

namespace {

// Same type, same null, same value.
bool identical(const QVariant &a, const QVariant &b)
{
    return a.metaType() == b.metaType() && a.isNull() == b.isNull() && (a.isNull() || a == b);
}

QString describe(const QVariant &v)
{
    return QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(v.typeName() ? v.typeName() : "(none)"),
                                            v.isNull() ? QStringLiteral("null") : QStringLiteral("set"), v.toString());
}

} // namespace

class tst_RowStore : public QObject {
    Q_OBJECT
private slots:
    void keepsEveryValue_data();
    void keepsEveryValue();
    void readsUtf8AsQtDoes_data();
    void readsUtf8AsQtDoes();
    void readsEveryShortSequenceAsQtDoes();
    void changesInPlace();
    void textReadOutlivesItsCell();
    void manyRowsSurviveTruncateAndSqueeze();
    void comparesAsQVariant();
};

void tst_RowStore::keepsEveryValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("null") << QVariant();
    QTest::newRow("null of a type") << QVariant(QMetaType::fromType<QString>());
    QTest::newRow("null int") << QVariant(QMetaType::fromType<int>());
    QTest::newRow("int") << QVariant(-7);
    QTest::newRow("int limits") << QVariant(std::numeric_limits<int>::min());
    QTest::newRow("long long small") << QVariant(qlonglong(42));
    QTest::newRow("long long large") << QVariant(9007199254740993LL);
    QTest::newRow("long long smallest") << QVariant(std::numeric_limits<qlonglong>::min());
    QTest::newRow("double") << QVariant(0.1);
    QTest::newRow("double whole") << QVariant(3.0);
    QTest::newRow("bool") << QVariant(true);
    QTest::newRow("date") << QVariant(QDate(2024, 2, 29));
    QTest::newRow("date far") << QVariant(QDate(-4000, 1, 1));
    QTest::newRow("invalid date") << QVariant(QDate());
    QTest::newRow("time") << QVariant(QTime(23, 59, 58, 999));
    QTest::newRow("invalid time") << QVariant(QTime());
    QTest::newRow("date-time") << QVariant(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 600)));
    QTest::newRow("empty text") << QVariant(QStringLiteral(""));
    QTest::newRow("null text") << QVariant(QString());
    QTest::newRow("ASCII") << QVariant(QStringLiteral("C0000001"));
    QTest::newRow("Latin-1") << QVariant(QStringLiteral("café"));
    QTest::newRow("Chinese") << QVariant(QStringLiteral("退運貨品第12號"));
    QTest::newRow("surrogates") << QVariant(QStringLiteral("a😀b"));
    QTest::newRow("long text") << QVariant(QString(70000, QChar(u'字')));
    QTest::newRow("bytes") << QVariant(QByteArray("\x00\x01\xff", 3));
    QTest::newRow("empty bytes") << QVariant(QByteArray(""));
    QTest::newRow("null bytes") << QVariant(QByteArray());
    QTest::newRow("other type") << QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")});
}

void tst_RowStore::keepsEveryValue()
{
    QFETCH(QVariant, value);
    // A narrow column (four-byte cells) and a wide one.
    RowStore rows(3, {ftInteger, ftString, ftDate});
    const qint32 row = rows.appendRow();
    for (int c = 0; c < 3; ++c)
        rows.set(row, c, value);
    for (int c = 0; c < 3; ++c) {
        QVERIFY2(identical(rows.value(row, c), value), qPrintable(describe(rows.value(row, c))));
        QVERIFY(rows.equals(row, c, value));
    }
    QCOMPARE(rows.values(row).size(), 3);
}

void tst_RowStore::readsUtf8AsQtDoes_data()
{
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<bool>("stored");
    QTest::newRow("empty") << QByteArray("") << true;
    QTest::newRow("ASCII") << QByteArray("C0000001") << true;
    QTest::newRow("Chinese and digits") << QStringLiteral("退運貨品第12號").toUtf8() << true;
    QTest::newRow("four-byte character") << QByteArray("\xf0\x9f\x98\x80") << true;
    QTest::newRow("byte-order mark kept") << QByteArray("\xef\xbb\xbf" "A") << true;
    QTest::newRow("zero inside") << QByteArray("A\0B", 3) << true;
    QTest::newRow("broken: left to the caller") << QByteArray("\xe2\x82") << false;
    QTest::newRow("too long: left to the caller") << QByteArray(40000, 'a') << false;
}

void tst_RowStore::readsUtf8AsQtDoes()
{
    QFETCH(QByteArray, utf8);
    QFETCH(bool, stored);
    RowStore rows(1);
    const qint32 row = rows.appendRow();
    rows.set(row, 0, QStringLiteral("before"));
    QCOMPARE(rows.setText(row, 0, utf8.constData(), utf8.size()), stored);
    if (stored) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        QCOMPARE(rows.value(row, 0), QVariant(QString(decoder.decode(utf8))));
    } else {
        QVERIFY(identical(rows.value(row, 0), QVariant()));
    }
}

void tst_RowStore::readsEveryShortSequenceAsQtDoes()
{
    // Every sequence of one, two and three bytes, and four-byte ones around
    // the edges of the planes, between ASCII neighbours: stored exactly when
    // Qt decodes it without an error, and then as Qt decodes it.
    RowStore rows(1);
    const qint32 row = rows.appendRow();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QByteArray text;
    int mismatches = 0;
    const auto check = [&](const QByteArray &bytes) {
        const QString qt = decoder.decode(bytes);
        const bool qtError = decoder.hasError();
        decoder.resetState();
        const bool stored = rows.setText(row, 0, bytes.constData(), bytes.size());
        if (stored == qtError || (stored && rows.value(row, 0).toString() != qt)) {
            if (++mismatches <= 5)
                qWarning("differs from Qt: %s", bytes.toHex(' ').constData());
        }
    };
    for (int a = 0; a < 256; ++a) {
        for (int b = -1; b < 256; ++b) {
            for (int c = -1; c < 256; ++c) {
                if (b < 0 && c >= 0)
                    continue;
                text = "x";
                text += char(a);
                if (b >= 0)
                    text += char(b);
                if (c >= 0)
                    text += char(c);
                text += 'y';
                check(text);
            }
        }
    }
    for (int lead = 0xf0; lead <= 0xf7; ++lead)
        for (int second = 0x70; second <= 0xc0; ++second)
            for (int third : {0x7f, 0x80, 0xbf, 0xc0})
                for (int fourth : {0x00, 0x80, 0xbf, 0xc0})
                    check(QByteArray("a") + char(lead) + char(second) + char(third) + char(fourth));
    QCOMPARE(mismatches, 0);
}

void tst_RowStore::textReadOutlivesItsCell()
{
    // A text read shares the store's room: changing the cell, its
    // neighbours, squeezing, truncating or dropping the store leaves it
    // as it was read, and changing it leaves the store as it was.
    QString kept;
    QString changed;
    {
        RowStore rows(2, {ftString, ftString});
        for (int r = 0; r < 3; ++r) {
            rows.appendRow();
            rows.set(r, 0, QStringLiteral("甲乙丙丁%1").arg(r));
            const QByteArray utf8 = QStringLiteral("code%1").arg(r).toUtf8();
            QVERIFY(rows.setText(r, 1, utf8.constData(), utf8.size()));
        }
        kept = rows.value(1, 0).toString();
        const QString code = rows.value(1, 1).toString();
        changed = rows.value(2, 0).toString();
        changed[0] = QLatin1Char('X');
        QCOMPARE(rows.value(2, 0), QVariant(QStringLiteral("甲乙丙丁2")));
        rows.set(1, 0, QStringLiteral("短"));          // would fit in the old room
        const QByteArray shorter("c1");
        QVERIFY(rows.setText(1, 1, shorter.constData(), shorter.size()));
        rows.set(0, 0, QStringLiteral("甲乙丙丁零零零零零零"));
        rows.squeeze();
        QCOMPARE(kept, QStringLiteral("甲乙丙丁1"));
        QCOMPARE(code, QStringLiteral("code1"));
        QCOMPARE(rows.value(1, 0), QVariant(QStringLiteral("短")));
        QCOMPARE(rows.value(1, 1), QVariant(QStringLiteral("c1")));
        rows.truncate(0);
        rows.clear(2, {ftString, ftString});
    }
    QCOMPARE(kept, QStringLiteral("甲乙丙丁1"));
    QCOMPARE(changed, QStringLiteral("X乙丙丁2"));
    QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t *>(kept.utf16())), kept);  // ends with a zero, as a QString's data must
    kept.append(QStringLiteral("尾"));
    QCOMPARE(kept, QStringLiteral("甲乙丙丁1尾"));
}

void tst_RowStore::changesInPlace()
{
    // Texts that shrink and grow a little or much, and kinds that change,
    // in one cell, with the neighbour's text written just after it each
    // time: every value read is the last one written.
    RowStore rows(2, {ftInteger, ftString});
    const qint32 first = rows.appendRow();
    const qint32 second = rows.appendRow();
    const QVariantList sequence{QStringLiteral("ab"), QStringLiteral("abcd"), QStringLiteral("一二三四五"),
                                QStringLiteral("ab"), QStringLiteral("abc"),
                                QStringLiteral("abcde"), QStringLiteral("一二"), QStringLiteral("一二三"),
                                QStringLiteral("中"), 5, QStringLiteral("long again: 一二三四五六七八"), QVariant(),
                                QByteArray("xyz"), QByteArray("xyzw"), QStringLiteral("é"), 9007199254740993LL,
                                QStringLiteral("")};
    int marks = 0;
    for (int round = 0; round < 3; ++round) {
        for (const QVariant &v : sequence) {
            for (int c = 0; c < 2; ++c) {
                const QVariant before = rows.value(second, c);
                rows.set(first, c, v);
                QVERIFY2(identical(rows.value(first, c), v), qPrintable(describe(v)));
                QVERIFY2(identical(rows.value(second, c), before), qPrintable(describe(before)));
                rows.set(second, c, QStringLiteral("鄰%1").arg(++marks));
            }
        }
    }
    // setValues keeps a value that is equal and of the same type, and
    // takes the type of one that is only numerically equal.
    rows.set(first, 0, 5);
    rows.setValues(first, {qlonglong(5), QStringLiteral("x")});
    QCOMPARE(rows.value(first, 0).typeId(), int(QMetaType::LongLong));
    QCOMPARE(rows.value(first, 1), QVariant(QStringLiteral("x")));
}

void tst_RowStore::manyRowsSurviveTruncateAndSqueeze()
{
    // Enough rows for several blocks, with texts of every form.
    const auto valueOf = [](int r, int c) -> QVariant {
        switch (c) {
        case 0: return r % 97 == 0 ? QVariant() : QVariant(r % 2 ? qlonglong(r) * 5000000000LL : qlonglong(r));
        case 1: return QStringLiteral("C%1").arg(r, 7, 10, QLatin1Char('0'));
        case 2: return r % 3 ? QStringLiteral("品名%1").arg(r) : QStringLiteral("name %1").arg(r);
        default: return QDate(2015, 1, 1).addDays(r % 3650);
        }
    };
    RowStore rows(4, {ftInteger, ftString, ftString, ftDate});
    const int count = 70000;
    for (int r = 0; r < count; ++r) {
        const qint32 row = rows.appendRow();
        QCOMPARE(row, r);
        for (int c = 0; c < 4; ++c)
            rows.set(row, c, valueOf(r, c));
    }
    QCOMPARE(rows.rowCount(), count);
    const auto check = [&](int upTo) {
        for (int r = 0; r < upTo; r += 7)
            for (int c = 0; c < 4; ++c)
                if (!identical(rows.value(r, c), valueOf(r, c)))
                    return false;
        return true;
    };
    QVERIFY(check(count));
    rows.truncate(40001);
    QCOMPARE(rows.rowCount(), 40001);
    for (int r = 40001; r < 50000; ++r) {
        const qint32 row = rows.appendRow();
        for (int c = 0; c < 4; ++c)
            rows.set(row, c, valueOf(r, c));
    }
    rows.squeeze();
    QCOMPARE(rows.rowCount(), 50000);
    QVERIFY(check(50000));
    rows.truncate(0);
    QCOMPARE(rows.rowCount(), 0);
    QCOMPARE(rows.appendRow(), 0);
    QVERIFY(identical(rows.value(0, 2), QVariant()));
}

void tst_RowStore::comparesAsQVariant()
{
    RowStore rows(1, {ftInteger});
    const qint32 row = rows.appendRow();
    rows.set(row, 0, 5);
    QVERIFY(rows.equals(row, 0, qlonglong(5)));  // numerically equal
    QVERIFY(!rows.equals(row, 0, 6));
    QVERIFY(!rows.equals(row, 0, QVariant()));
    rows.set(row, 0, QVariant(QMetaType::fromType<QString>()));
    QVERIFY(rows.equals(row, 0, QVariant()));  // both null
    rows.set(row, 0, QStringLiteral(""));
    QVERIFY(!rows.equals(row, 0, QVariant()));  // empty text is not null
    QVERIFY(rows.sameValues(row, {QStringLiteral("")}));
}

QTEST_GUILESS_MAIN(tst_RowStore)
#include "tst_rowstore.moc"
