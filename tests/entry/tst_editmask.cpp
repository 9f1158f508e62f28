#include "entry/EditMask.h"

#include <QTest>

class tst_EditMask : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void maskCountsInputsAndShowsBlanks_data();
    void maskCountsInputsAndShowsBlanks();
    void maskShowsValueAndStoresItTrimmed_data();
    void maskShowsValueAndStoresItTrimmed();
    void maskAcceptsOnlyItsCharacterKinds();
};

void tst_EditMask::maskCountsInputsAndShowsBlanks_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<int>("inputs");
    QTest::addColumn<QString>("emptyText");
    QTest::newRow("declaration") << "aa/aa/999/aaaa/99999;0;" << 16 << "__/__/___/____/_____";
    QTest::newRow("certificate") << "9a9a9999999-99-9;0;" << 14 << "___________-__-_";
    QTest::newRow("code 10") << "aaaaaaaaaa;0;_" << 10 << "__________";
    QTest::newRow("country") << "aaa;0;_" << 3 << "___";
    QTest::newRow("own blank") << "999;0;*" << 3 << "***";
    QTest::newRow("escaped literal") << "\\a9;0;_" << 1 << "a_";
}

void tst_EditMask::maskCountsInputsAndShowsBlanks()
{
    QFETCH(QString, mask);
    QFETCH(int, inputs);
    QFETCH(QString, emptyText);
    const EditMask m(mask);
    QCOMPARE(m.inputCount(), inputs);
    QVERIFY(!m.saveLiterals());
    QCOMPARE(m.textFromValue(QString()), emptyText);
    QCOMPARE(m.valueFromText(emptyText), QString());
}

void tst_EditMask::maskShowsValueAndStoresItTrimmed_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");
    const QString decl = QStringLiteral("aa/aa/999/aaaa/99999;0;");
    QTest::newRow("full declaration") << decl << "AANB901234567890" << "AA/NB/901/2345/67890" << "AANB901234567890";
    QTest::newRow("trailing unfilled dropped") << decl << "AANB9" << "AA/NB/9__/____/_____" << "AANB9";
    QTest::newRow("inner blank reads as space") << decl << "AA N" << "AA/_N/___/____/_____" << "AA N";
    QTest::newRow("trailing spaces dropped") << decl << "AA  " << "AA/__/___/____/_____" << "AA";
    QTest::newRow("excess dropped") << "aaa;0;_" << "USAX" << "USA" << "USA";
    QTest::newRow("certificate") << "9a9a9999999-99-9;0;" << "1A2B3456789012" << "1A2B3456789-01-2" << "1A2B3456789012";
    QTest::newRow("no mask keeps text") << "" << " a b " << " a b " << " a b ";
}

void tst_EditMask::maskShowsValueAndStoresItTrimmed()
{
    QFETCH(QString, mask);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    const EditMask m(mask);
    QCOMPARE(m.textFromValue(value), shown);
    QCOMPARE(m.valueFromText(shown), stored);
    QCOMPARE(m.normalise(value), stored);
}

void tst_EditMask::maskAcceptsOnlyItsCharacterKinds()
{
    const EditMask m(QStringLiteral("9a/#;0;_"));
    QVERIFY(m.accepts(0, QLatin1Char('7')));
    QVERIFY(!m.accepts(0, QLatin1Char('x')));
    QVERIFY(m.accepts(1, QLatin1Char('x')));
    QVERIFY(m.accepts(1, QLatin1Char('3')));
    QVERIFY(!m.accepts(1, QLatin1Char('-')));
    QVERIFY(!m.accepts(2, QLatin1Char('/')));  // a literal takes no input
    QVERIFY(m.accepts(3, QLatin1Char('-')));
    QCOMPARE(m.inputIndex(2), 3);
    QCOMPARE(m.inputIndex(3), -1);
}

QTEST_GUILESS_MAIN(tst_EditMask)
#include "tst_editmask.moc"
