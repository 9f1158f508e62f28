/*
 * Exercises StringList's change signal, its nested update blocks and its index checks. A
 * QSignalSpy counts the notifications, while strings() and updateCount() show the state behind
 * them. Changes made inside a block are gathered and told once when the outermost block ends, also
 * when an exception ends it. A call that fails or changes nothing sends no signal.
 */
#include "platform/Exceptions.h"
#include "platform/StringList.h"

#include <QSignalSpy>
#include <QTest>

class TestStringList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyChangeNotifiesOnceAndNoChangeNotNot()
    {
        StringList list;
        QSignalSpy spy(&list, &StringList::changed);
        list.append(QStringLiteral("a"));
        list.insert(0, QStringLiteral("b"));
        list.set(1, QStringLiteral("c"));
        list.removeAt(0);
        // The list went through [a], [b, a], [b, c] and [c], one signal for each step.
        QCOMPARE(spy.count(), 4);
        QCOMPARE(list.strings(), QStringList{QStringLiteral("c")});
        list.set(0, QStringLiteral("c"));    // same text
        list.assign({QStringLiteral("c")});  // same list
        QCOMPARE(spy.count(), 4);
        list.clear();
        list.clear();  // already empty
        QCOMPARE(spy.count(), 5);
    }

    void updatesAreHeldBackToTheOutermostEnd()
    {
        StringList list;
        QSignalSpy spy(&list, &StringList::changed);
        {
            StringList::UpdateGuard outer(list);
            list.append(QStringLiteral("a"));
            {
                StringList::UpdateGuard inner(list);
                list.append(QStringLiteral("b"));
            }
            // The end of the inner guard only lowers the depth from 2 to 1, so both appends are
            // still waiting for the outer one.
            QCOMPARE(spy.count(), 0);
        }
        QCOMPARE(spy.count(), 1);
        list.beginUpdate();
        list.endUpdate();  // nothing changed inside
        QCOMPARE(spy.count(), 1);
        // The depth stays at 0 instead of going to -1, which would throw off the nesting of later
        // updates.
        list.endUpdate();  // unbalanced end is harmless
        QCOMPARE(list.updateCount(), 0);
    }

    void guardReleasesOnError()
    {
        StringList list;
        QSignalSpy spy(&list, &StringList::changed);
        try {
            StringList::UpdateGuard guard(list);
            list.append(QStringLiteral("a"));
            // The list has one entry, so this throws. Unwinding destroys the guard before the
            // catch block runs, which closes the update and sends the signal still owed for the
            // append.
            list.at(5);
        } catch (const EListError &) {
        }
        QCOMPARE(list.updateCount(), 0);
        QCOMPARE(spy.count(), 1);
    }

    void indexOutOfRangeRaisesListError_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("index");
        QTest::newRow("at -1") << 0 << -1;
        QTest::newRow("at count") << 0 << 2;
        // With two entries, reading, setting and removing fail at 2, whereas insert is tried at 3,
        // one beyond the position behind the last entry.
        QTest::newRow("insert past end") << 1 << 3;
        QTest::newRow("set count") << 2 << 2;
        QTest::newRow("remove count") << 3 << 2;
    }
    void indexOutOfRangeRaisesListError()
    {
        QFETCH(int, op);
        QFETCH(int, index);
        StringList list;
        list.assign({QStringLiteral("a"), QStringLiteral("b")});
        // The spy is attached after the list is filled; otherwise the signal from assign would be
        // counted and the final check for 0 would fail.
        QSignalSpy spy(&list, &StringList::changed);
        QVERIFY_THROWS_EXCEPTION(EListError, {
            switch (op) {
            case 0: list.at(index); break;
            case 1: list.insert(index, QStringLiteral("x")); break;
            case 2: list.set(index, QStringLiteral("x")); break;
            default: list.removeAt(index); break;
            }
        });
        QCOMPARE(list.count(), 2);
        QCOMPARE(spy.count(), 0);
    }

    void indexOfHonoursCase()
    {
        StringList list;
        list.assign({QStringLiteral("Alpha"), QStringLiteral("beta")});
        // Without the extra argument the comparison is case-sensitive, and -1 means not found.
        QCOMPARE(list.indexOf(QStringLiteral("alpha")), -1);
        QCOMPARE(list.indexOf(QStringLiteral("alpha"), Qt::CaseInsensitive), 0);
        QCOMPARE(list.indexOf(QStringLiteral("beta")), 1);
    }
};

QTEST_GUILESS_MAIN(TestStringList)
#include "tst_stringlist.moc"
