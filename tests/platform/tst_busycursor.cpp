// The busy cursor of GUI-free logic: nested scopes show it once and the
// end of the outermost one restores the default, also by an exception.
#include "platform/BusyCursor.h"

#include <QTest>

#include <stdexcept>

class tst_BusyCursor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { busycursor::setHook(nullptr); }
    void nestedScopesShowItOnce();
    void restoredWhenTheWorkFails();
    void withoutHookNothingHappens();
};

void tst_BusyCursor::nestedScopesShowItOnce()
{
    QList<bool> calls;
    busycursor::setHook([&](bool busy) { calls << busy; });
    {
        BusyCursor outer;
        QVERIFY(busycursor::isBusy());
        {
            BusyCursor inner;
        }
        QCOMPARE(calls, QList<bool>{true});
    }
    QCOMPARE(calls, (QList<bool>{true, false}));
    QVERIFY(!busycursor::isBusy());
}

void tst_BusyCursor::restoredWhenTheWorkFails()
{
    QList<bool> calls;
    busycursor::setHook([&](bool busy) { calls << busy; });
    try {
        BusyCursor scope;
        throw std::runtime_error("work failed");
    } catch (const std::runtime_error &) {
    }
    QCOMPARE(calls, (QList<bool>{true, false}));
    QVERIFY(!busycursor::isBusy());
}

void tst_BusyCursor::withoutHookNothingHappens()
{
    BusyCursor scope;
    QVERIFY(busycursor::isBusy());
}

QTEST_GUILESS_MAIN(tst_BusyCursor)
#include "tst_busycursor.moc"
