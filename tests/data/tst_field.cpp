// The values a field keeps for each data type: what a written value is
// stored as, the text it shows, and the values it refuses.
#include "platform/Exceptions.h"
#include "data/Field.h"

#include <QTest>

class tst_Field : public QObject {
    Q_OBJECT
private slots:
    void convertGivesTypedValueAndItsText_data();
    void convertGivesTypedValueAndItsText();
    void convertRefusesBadValueNamingField_data();
    void convertRefusesBadValueNamingField();
};

void tst_Field::convertGivesTypedValueAndItsText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("text");

    QTest::newRow("string") << int(ftString) << QVariant(QStringLiteral("中文")) << QVariant(QStringLiteral("中文")) << "中文";
    QTest::newRow("string from number") << int(ftString) << QVariant(12) << QVariant(QStringLiteral("12")) << "12";
    QTest::newRow("smallint from text") << int(ftSmallint) << QVariant(QStringLiteral(" -32768 ")) << QVariant(-32768) << "-32768";
    QTest::newRow("integer from whole double") << int(ftInteger) << QVariant(7.0) << QVariant(7) << "7";
    QTest::newRow("word") << int(ftWord) << QVariant(65535) << QVariant(65535) << "65535";
    QTest::newRow("largeint") << int(ftLargeint) << QVariant(QStringLiteral("9007199254740993"))
                              << QVariant(9007199254740993LL) << "9007199254740993";
    QTest::newRow("float from text") << int(ftFloat) << QVariant(QStringLiteral("0.1")) << QVariant(0.1) << "0.1";
    QTest::newRow("float sum shown short") << int(ftFloat) << QVariant(0.1 + 0.2) << QVariant(0.1 + 0.2) << "0.3";
    QTest::newRow("currency") << int(ftCurrency) << QVariant(12.5) << QVariant(12.5) << "12.5";
    QTest::newRow("bcd keeps digits") << int(ftBCD) << QVariant(QStringLiteral("1234567890.25"))
                                      << QVariant(QStringLiteral("1234567890.25")) << "1234567890.25";
    QTest::newRow("bcd from double") << int(ftBCD) << QVariant(2.5) << QVariant(QStringLiteral("2.5")) << "2.5";
    QTest::newRow("boolean from text") << int(ftBoolean) << QVariant(QStringLiteral("true")) << QVariant(true) << "True";
    QTest::newRow("boolean from number") << int(ftBoolean) << QVariant(0) << QVariant(false) << "False";
    QTest::newRow("date ISO") << int(ftDate) << QVariant(QStringLiteral("2024-02-29")) << QVariant(QDate(2024, 2, 29))
                              << "2024-02-29";
    QTest::newRow("date with slashes") << int(ftDate) << QVariant(QStringLiteral("2024/3/1")) << QVariant(QDate(2024, 3, 1))
                                       << "2024-03-01";
    QTest::newRow("time") << int(ftTime) << QVariant(QStringLiteral("08:05:09")) << QVariant(QTime(8, 5, 9)) << "08:05:09";
    QTest::newRow("date-time with blank") << int(ftDateTime) << QVariant(QStringLiteral("2024-01-02 03:04:05.600"))
                                          << QVariant(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 600)))
                                          << "2024-01-02 03:04:05.600";
    QTest::newRow("date-time from date") << int(ftDateTime) << QVariant(QDate(2024, 1, 2))
                                         << QVariant(QDate(2024, 1, 2).startOfDay()) << "2024-01-02 00:00:00";
    QTest::newRow("blob") << int(ftBlob) << QVariant(QByteArray("ab")) << QVariant(QByteArray("ab")) << "ab";
    QTest::newRow("null stays null") << int(ftInteger) << QVariant() << QVariant() << "";
}

void tst_Field::convertGivesTypedValueAndItsText()
{
    QFETCH(int, type);
    QFETCH(QVariant, input);
    QFETCH(QVariant, stored);
    QFETCH(QString, text);
    const QVariant value = Field::convert(FieldType(type), input, QStringLiteral("F"));
    QCOMPARE(value, stored);
    QCOMPARE(value.typeId(), stored.typeId());
    QCOMPARE(Field::valueText(FieldType(type), value), text);
}

void tst_Field::convertRefusesBadValueNamingField_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("input");
    QTest::newRow("letters for an integer") << int(ftInteger) << QVariant(QStringLiteral("12a"));
    QTest::newRow("fraction for an integer") << int(ftInteger) << QVariant(1.5);
    QTest::newRow("smallint overflow") << int(ftSmallint) << QVariant(32768);
    QTest::newRow("negative word") << int(ftWord) << QVariant(-1);
    QTest::newRow("integer overflow") << int(ftInteger) << QVariant(2147483648LL);
    QTest::newRow("not a number") << int(ftFloat) << QVariant(QStringLiteral("1,5"));
    QTest::newRow("not a decimal") << int(ftBCD) << QVariant(QStringLiteral("1e5"));
    QTest::newRow("not a Boolean") << int(ftBoolean) << QVariant(QStringLiteral("maybe"));
    QTest::newRow("no such day") << int(ftDate) << QVariant(QStringLiteral("2023-02-29"));
    QTest::newRow("not a time") << int(ftTime) << QVariant(QStringLiteral("25:00"));
}

void tst_Field::convertRefusesBadValueNamingField()
{
    QFETCH(int, type);
    QFETCH(QVariant, input);
    try {
        Field::convert(FieldType(type), input, QStringLiteral("QTY"));
        QFAIL("accepted");
    } catch (const EConvertError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("「QTY」")), qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(tst_Field)
#include "tst_field.moc"
