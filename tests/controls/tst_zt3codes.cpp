#include "controls/Zt3Codes.h"
#include "platform/Exceptions.h"
#include "platform/StringList.h"

#include <QSignalSpy>
#include <QTest>

// A table that fills every classification with two entries on first load.
class CountingCode : public TZCustomCode {
public:
    using TZCustomCode::TZCustomCode;
    int loads = 0;
    // When false the hook adds nothing, so a classification stays empty after loading.
    bool fill = true;
    // What ItemExisted() answered during each hook call, in call order.
    QList<bool> existed;

protected:
    void LoadItem(TCodeItem *item) override
    {
        ++loads;
        existed.append(ItemExisted());
        // The hook can run again for a filled classification; without the count check its entries
        // would double.
        if (fill && item->count() == 0) {
            item->add(QStringLiteral("AB"), QStringLiteral("甲類"));
            item->add(QStringLiteral("CD"), QStringLiteral("乙類"), 7);
        }
    }
};

class TstZt3Codes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void codesCompareByCaseFlagTextsExactly_data();
    void codesCompareByCaseFlagTextsExactly();
    void classificationNamesIgnoreCase();
    void firstUseCreatesAndLoads();
    void listsFromClassification();
    void missingClassificationLeavesList();
    void linkedComponentCleared();
};

void TstZt3Codes::codesCompareByCaseFlagTextsExactly_data()
{
    QTest::addColumn<bool>("caseInSensitive");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("isCode");
    QTest::addColumn<QString>("text");
    QTest::newRow("default: exact, capitals") << true << "AB" << true << "甲類";
    QTest::newRow("default: exact, small letters") << true << "ab" << false << "";
    QTest::newRow("flag off: small letters match") << false << "ab" << true << "甲類";
    QTest::newRow("unknown code") << false << "XY" << false << "";
}

void TstZt3Codes::codesCompareByCaseFlagTextsExactly()
{
    QFETCH(bool, caseInSensitive);
    QFETCH(QString, code);
    QFETCH(bool, isCode);
    QFETCH(QString, text);
    CountingCode table;
    table.setCaseInSensitive(caseInSensitive);
    QCOMPARE(table.IsCode(QStringLiteral("KIND"), code), isCode);
    QCOMPARE(table.CodeToText(QStringLiteral("KIND"), code), text);
    QCOMPARE(table.ItemAt(0)->ExactCompare, caseInSensitive);
    // Texts always compare exactly.
    QCOMPARE(table.TextToCode(QStringLiteral("KIND"), QStringLiteral("乙類")), QStringLiteral("CD"));
    QCOMPARE(table.TextToCode(QStringLiteral("KIND"), QStringLiteral("乙")), QString());
}

void TstZt3Codes::classificationNamesIgnoreCase()
{
    CountingCode table;
    TCodeItem *item = table.AddClassify(QStringLiteral("RETURN"));
    QVERIFY(!table.ItemExisted());
    QCOMPARE(table.IndexOfClassify(QStringLiteral("return")), 0);
    // A name that differs only in case yields the same item, not a second one.
    QCOMPARE(table.AddClassify(QStringLiteral("Return")), item);
    QVERIFY(table.ItemExisted());
    QCOMPARE(table.ItemCount(), 1);
    QCOMPARE(table.loads, 2);  // the hook runs for an existing one too
    QCOMPARE(table.IndexOfClassify(QStringLiteral("OTHER")), -1);
    // With one item only index 0 is valid; a position past the end throws.
    QVERIFY_THROWS_EXCEPTION(EListError, table.ItemAt(1));
}

void TstZt3Codes::firstUseCreatesAndLoads()
{
    CountingCode table;
    table.fill = false;
    // Even a failed lookup leaves an empty classification behind, so the count becomes 1.
    QCOMPARE(table.CodeToText(QStringLiteral("NEW"), QStringLiteral("1")), QString());
    QCOMPARE(table.ItemCount(), 1);
    QCOMPARE(table.loads, 1);
    QCOMPARE(table.existed, QList<bool>{false});
    QCOMPARE(table.ItemAt(0)->Classify, QStringLiteral("NEW"));
    // Base table: the hook adds nothing.
    TZCustomCode base;
    QVERIFY(!base.IsCode(QStringLiteral("X"), QString()));
    QCOMPARE(base.ItemCount(), 1);
}

void TstZt3Codes::listsFromClassification()
{
    CountingCode table;
    StringList codes, texts;
    codes.append(QStringLiteral("stale"));
    // Attached after the "stale" entry, so it counts only the fill: replacing the whole list must
    // give a single change signal.
    QSignalSpy codeChanges(&codes, &StringList::changed);
    table.GetCodeLists(QStringLiteral("kind"), codes, texts);
    QCOMPARE(codes.strings(), (QStringList{"AB", "CD"}));
    QCOMPARE(texts.strings(), (QStringList{"甲類", "乙類"}));
    QCOMPARE(codeChanges.count(), 1);
    QCOMPARE(table.ItemAt(0)->at(1)->Extra, QVariant(7));

    TCodeData copy;
    copy.Assign(*table.ItemAt(0)->at(1));
    QCOMPARE(copy.Code, QStringLiteral("CD"));
    QCOMPARE(copy.Extra, QVariant(7));
}

void TstZt3Codes::missingClassificationLeavesList()
{
    CountingCode table;
    StringList list;
    list.assign({QStringLiteral("keep")});
    table.GetCodes(QStringLiteral("NONE"), list);
    table.GetDescriptions(QStringLiteral("NONE"), list);
    QCOMPARE(list.strings(), QStringList{QStringLiteral("keep")});
    // Neither call may create the classification it failed to find.
    QCOMPARE(table.ItemCount(), 0);
}

void TstZt3Codes::linkedComponentCleared()
{
    TZCustomCode table;
    auto *other = new TZCustomCode;
    table.setLinkedComponent(other);
    QCOMPARE(table.LinkedComponent(), other);
    // The table must drop its pointer here, or it would refer to a deleted object.
    delete other;
    QCOMPARE(table.LinkedComponent(), nullptr);
}

QTEST_GUILESS_MAIN(TstZt3Codes)
#include "tst_zt3codes.moc"
