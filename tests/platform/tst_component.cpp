/*
 * Exercises a tree of components in which an owner deletes what it owns and components hear
 * through Notification when others join or go. Probe writes what it hears to a log shared by the
 * probes of a test, so the order of the entries proves the order of the calls. Probes made with
 * new are deleted by their owner or by the test itself; those on the stack have no owner, since an
 * owner would delete them.
 */
#include "platform/Component.h"

#include <QTest>
#include <utility>

// A component that records what it hears.
class Probe : public QObject, public Component {
    Q_OBJECT
public:
    Probe(const QString &name, Component *owner, QStringList *log = nullptr)
        : QObject(nullptr), Component(this, owner), m_log(log)
    {
        // The base class has joined the owner by now, so the owner's insertion notice still sees
        // an empty name.
        setName(name);
    }
    // Called here because the overrides below are reachable only while the object is still a
    // Probe; in the base destructors virtual calls no longer arrive in this class.
    ~Probe() override { Destroying(); }

    Component *watched = nullptr;
    // Destroyed when this component hears of the removal of `watched`.
    Probe *dropOnRemoval = nullptr;
    int loadedCount = 0;
    // Starts as true so that a false value proves Loaded ran and found loading already over.
    bool loadingWhenLoaded = true;

protected:
    void Loaded() override
    {
        ++loadedCount;
        loadingWhenLoaded = isLoading();
        if (m_log)
            m_log->append(QStringLiteral("loaded ") + name());
    }
    void Notification(Component *component, Operation operation) override
    {
        if (m_log)
            m_log->append(name() + (operation == opInsert ? QStringLiteral(" +") : QStringLiteral(" -")) +
                          component->name());
        if (operation == opRemove && component == watched) {
            watched = nullptr;
            // The pointer is emptied before the delete, so a notification that arrives during it
            // cannot delete the same probe twice.
            delete std::exchange(dropOnRemoval, nullptr);
        }
    }

private:
    QStringList *m_log;
};

class TestComponent : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ownedComponentsKeepCreationOrder()
    {
        Probe form(QStringLiteral("form"), nullptr);
        auto *b = new Probe(QStringLiteral("b"), &form);
        auto *a = new Probe(QStringLiteral("a"), &form);
        auto *c = new Probe(QStringLiteral("c"), &form);
        QCOMPARE(form.componentCount(), 3);
        QCOMPARE(form.componentAt(0), b);
        QCOMPARE(form.componentAt(1), a);
        QCOMPARE(c->componentIndex(), 2);
        QCOMPARE(form.findComponent(QStringLiteral("A")), a);  // without regard to case
        QCOMPARE(form.findComponent(QString()), nullptr);
        delete a;
        QCOMPARE(form.componentCount(), 2);
        // The gap closes: c moves from index 2 to 1.
        QCOMPARE(form.componentAt(1), c);
        // Without an owner nobody deletes c any more, so the test has to.
        c->setOwner(nullptr);
        QCOMPARE(c->owner(), nullptr);
        QCOMPARE(form.componentCount(), 1);
        delete c;
    }

    void ownerDestroysWhatItOwns()
    {
        QStringList log;
        auto *form = new Probe(QStringLiteral("form"), nullptr, &log);
        auto *child = new Probe(QStringLiteral("child"), form, &log);
        new Probe(QStringLiteral("grandchild"), child, &log);
        QPointer<QObject> watch(child);
        delete form;
        QVERIFY(watch.isNull());
        QCOMPARE(Component::from(child), nullptr);
    }

    void removalNotificationClearsReferences()
    {
        Probe form(QStringLiteral("form"), nullptr);
        auto *user = new Probe(QStringLiteral("user"), &form);
        auto *styleSet = new Probe(QStringLiteral("styleSet"), nullptr);  // owned by no one
        user->watched = styleSet;
        // The two share no owner, so without this request user would not be told and `watched`
        // would dangle.
        user->FreeNotification(styleSet);
        delete styleSet;
        QCOMPARE(user->watched, nullptr);

        // After RemoveFreeNotification nothing is heard, and either order of
        // destruction leaves no dangling link.
        auto *other = new Probe(QStringLiteral("other"), nullptr);
        user->watched = other;
        user->FreeNotification(other);
        user->RemoveFreeNotification(other);
        delete other;
        // The pointer is stale here and only compared with null: had the notice come, Notification
        // would have cleared it.
        QVERIFY(user->watched != nullptr);
        user->watched = nullptr;

        auto *late = new Probe(QStringLiteral("late"), nullptr);
        late->FreeNotification(user);
        delete user;  // the watcher goes first
        delete late;
    }

    void watcherDestroyedByAnotherWatchersNotification()
    {
        // Two components watch a third; the first one's removal handler
        // destroys the second before it has been told.
        QStringList log;
        auto *styleSet = new Probe(QStringLiteral("styleSet"), nullptr);
        auto *first = new Probe(QStringLiteral("first"), nullptr, &log);
        auto *second = new Probe(QStringLiteral("second"), nullptr, &log);
        first->FreeNotification(styleSet);
        second->FreeNotification(styleSet);
        first->watched = styleSet;
        first->dropOnRemoval = second;
        delete styleSet;
        // The probe first logs, clears `watched` and deletes second, all inside the delete of
        // styleSet; second must drop out of the watchers still to be told, so it adds no line.
        QCOMPARE(log, QStringList{"first -styleSet"});
        QCOMPARE(first->watched, nullptr);
        delete first;
    }

    void watchersHearOfAComponentBeforeOfWhatItOwns()
    {
        // A navigator bound to a core and to the core's own data source must
        // drop the core before the data source goes, or its refresh would
        // reach into a core that is half destroyed.
        QStringList log;
        auto *core = new Probe(QStringLiteral("core"), nullptr);
        auto *source = new Probe(QStringLiteral("source"), core);
        Probe nav(QStringLiteral("nav"), nullptr, &log);
        nav.FreeNotification(core);
        nav.FreeNotification(source);
        delete core;
        QCOMPARE(log, (QStringList{"nav -core", "nav -source"}));
    }

    void ownerHearsInsertionAndRemoval()
    {
        QStringList log;
        Probe form(QStringLiteral("form"), nullptr, &log);
        // Named before they join the owner, so the log can say who came.
        auto *a = new Probe(QStringLiteral("a"), nullptr, &log);
        a->setOwner(&form);
        auto *b = new Probe(QStringLiteral("b"), nullptr, &log);
        b->setOwner(&form);
        delete a;
        // The owner hears first, then the components it already owns: b's arrival reaches form and
        // a, but not b itself. Once a is deleted, only form and b are left to hear of it.
        QCOMPARE(log, QStringList({"form +a", "form +b", "a +b", "form -a", "b -a"}));
        delete b;
    }

    void loadedRunsOnceAfterLoadingOwnedFirst()
    {
        QStringList log;
        Probe form(QStringLiteral("form"), nullptr, &log);
        auto *panel = new Probe(QStringLiteral("panel"), &form, &log);
        auto *edit = new Probe(QStringLiteral("edit"), panel, &log);
        // Drops the insertion entries that construction wrote.
        log.clear();
        form.beginLoading();
        QVERIFY(form.isLoading() && panel->isLoading() && edit->isLoading());
        form.finishLoading();
        // Owned components finish first, so an owner's Loaded can rely on theirs having run.
        QCOMPARE(log, QStringList({"loaded edit", "loaded panel", "loaded form"}));
        QVERIFY(!form.isLoading() && !edit->isLoading());
        QVERIFY(!form.loadingWhenLoaded);
        form.finishLoading();  // no loading pending: Loaded does not run again
        QCOMPARE(form.loadedCount, 1);
    }

    void statesReachOwnedComponents()
    {
        Probe form(QStringLiteral("form"), nullptr);
        auto *edit = new Probe(QStringLiteral("edit"), &form);
        form.setDesigning(true);
        QVERIFY(edit->isDesigning());
        form.setDesigning(false);
        QVERIFY(!edit->isDesigning());
        // The destructor of form calls Destroying again at the end of the method, so a second call
        // must do no harm.
        form.Destroying();
        QVERIFY(form.isDestroying() && edit->isDestroying());
        QCOMPARE(QString::fromLatin1(edit->className()), QStringLiteral("Probe"));
        QCOMPARE(Component::from(edit), edit);
        QCOMPARE(Component::from(&form), &form);
        QObject plain;
        QCOMPARE(Component::from(&plain), nullptr);
    }
};

QTEST_GUILESS_MAIN(TestComponent)
#include "tst_component.moc"
