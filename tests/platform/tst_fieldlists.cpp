// The ";"-separated field lists of the data core: names as written, empty
// names skipped, one change notification for a split.
#include "platform/FieldLists.h"
#include "platform/StringList.h"

#include <QSignalSpy>
#include <QTest>

class tst_FieldLists : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fieldListsDropEmptyNamesKeepBlanks_data();
    void fieldListsDropEmptyNamesKeepBlanks();
    void splitTellsOnce();
};

void tst_FieldLists::fieldListsDropEmptyNamesKeepBlanks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("normalized");
    QTest::newRow("plain") << "NO;KIND" << QStringList{"NO", "KIND"} << "NO;KIND";
    QTest::newRow("empty names") << "A;;B;" << QStringList{"A", "B"} << "A;B";
    QTest::newRow("leading separator") << ";A" << QStringList{"A"} << "A";
    QTest::newRow("separators only") << ";;" << QStringList() << "";
    QTest::newRow("empty") << "" << QStringList() << "";
    QTest::newRow("blanks kept") << "A; B ;C" << QStringList{"A", " B ", "C"} << "A; B ;C";
    QTest::newRow("Chinese") << "編號;;品名" << QStringList{"編號", "品名"} << "編號;品名";
}

void tst_FieldLists::fieldListsDropEmptyNamesKeepBlanks()
{
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    QFETCH(QString, normalized);
    QCOMPARE(fieldlist::FieldListNames(text), names);
    QCOMPARE(fieldlist::NormalizeFieldList(text), normalized);
    StringList list;
    list.append(QStringLiteral("old"));
    fieldlist::SplitFieldList(text, list);
    QCOMPARE(list.strings(), names);
}

void tst_FieldLists::splitTellsOnce()
{
    StringList list;
    QSignalSpy changed(&list, &StringList::changed);
    fieldlist::SplitFieldList(QStringLiteral("A;B;C"), list);
    // Three names added one by one would notify three times. The count of 0 below shows that the
    // split leaves no update open.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(list.updateCount(), 0);
}

QTEST_GUILESS_MAIN(tst_FieldLists)
#include "tst_fieldlists.moc"
