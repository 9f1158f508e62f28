// The core's save, delete and cancel flows on a client dataset over SQLite
// and PostgreSQL: the order of their events and hooks (also what does not
// run after an error), a master with two details that have details of
// their own (depth first, each core's changes applied in that order), a
// transactional save refused in a detail or in the master (all or nothing,
// every change still in its log), TransactCancel's rollback, and a server
// without the transaction interface.
#include "CoreTestKit.h"

#include <QTest>

using namespace coretest;

namespace {

// The changes a chain test makes: in every core record 1 gets a new name
// ("<tag>新"); d1 and m keep theirs unposted, d21 also gets a new record 9.
void changeEveryCore(World &w)
{
    // d1 and m are left in edit state on purpose: a later save then has to post them itself, while
    // the other cores come in with their change already in the log. Both ways into a save are
    // covered by the same chain.
    for (const auto &core : w.cores) {
        core->go(1);
        core->EditRecord();
        core->f("name")->setAsString(core->name() + QStringLiteral("新"));
        if (core->name() != QLatin1String("d1") && core->name() != QLatin1String("m"))
            core->PostRecord();
    }
    // d21 ends with two changes in its log, the edit of record 1 and the insert of record 9, and
    // with three records instead of two. The row counts of 3 in the save tests and the count of 2
    // after a cancel rest on this insert.
    TestCore *d21 = w.core(QStringLiteral("d21"));
    d21->InsertRecord();
    d21->f("id")->setAsInteger(9);
    d21->f("code")->setAsString(QStringLiteral("C9"));
    d21->f("name")->setAsString(QStringLiteral("d21新9"));
    d21->PostRecord();
}

// m with the details d1 and d2 (in that order), d1 with d11, d2 with d21;
// two records each.
void buildChain(World &w)
{
    // A master has to exist before its details, because add takes the pointer to it. The order of
    // the calls also fixes the order of Details(), and with it the order in which the flows go
    // through the chain: swapping d1 and d2 would make kDepthFirst wrong.
    TestCore *m = w.add(QStringLiteral("m"), 2);
    TestCore *d1 = w.add(QStringLiteral("d1"), 2, m);
    w.add(QStringLiteral("d11"), 2, d1);
    TestCore *d2 = w.add(QStringLiteral("d2"), 2, m);
    w.add(QStringLiteral("d21"), 2, d2);
    QCOMPARE(m->Details(), (QList<TZCustomCore *>{d1, d2}));
}

// The tables in the order buildChain adds them, for checks where the order has no meaning.
// Expected event orders use kDepthFirst instead, where mid(0, 4) gives the four details without m.
const QStringList kChainTables = {QStringLiteral("m"), QStringLiteral("d1"), QStringLiteral("d11"),
                                  QStringLiteral("d2"), QStringLiteral("d21")};
// Depth first: the details of a detail before it, the details before the master.
const QStringList kDepthFirst = {QStringLiteral("d11"), QStringLiteral("d1"), QStringLiteral("d21"),
                                 QStringLiteral("d2"), QStringLiteral("m")};

// Builds the log entries expected when one step runs once in each named core: {"d11", "d1"} with
// "ApplyChanges" gives "d11.ApplyChanges", "d1.ApplyChanges". The order of the tags is kept, so
// comparing with the result checks the order as well as the presence of the steps.
QStringList tagged(const QStringList &tags, const QString &step)
{
    QStringList out;
    for (const QString &t : tags)
        out.append(t + QLatin1Char('.') + step);
    return out;
}

} // namespace

class tst_Zt3CoreFlows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void flowStepsRunInOrderFailuresRollBack_data();
    void flowStepsRunInOrderFailuresRollBack();

    // addBackends supplies the "backend" column that the test fetches, so a test that needs no
    // other column runs once per backend.
    void chainSaveIsDepthFirst_data() { addBackends(); }
    void chainSaveIsDepthFirst();
    void chainDeleteEmptiesTheDetailsFirst_data() { addBackends(); }
    void chainDeleteEmptiesTheDetailsFirst();
    void chainCancelIsDepthFirst_data() { addBackends(); }
    void chainCancelIsDepthFirst();
    void saveOfClosedMasterSavesItsDetails_data() { addBackends(); }
    void saveOfClosedMasterSavesItsDetails();

    void refusedSaveIsAllOrNothing_data();
    void refusedSaveIsAllOrNothing();
    void transactCancelRollsBack_data() { addBackends(); }
    void transactCancelRollsBack();
    void withoutTransactionInterface_data() { addBackends(); }
    void withoutTransactionInterface();
};

void tst_Zt3CoreFlows::flowStepsRunInOrderFailuresRollBack_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("flow");
    QTest::addColumn<QString>("setup");       // browse, edit, insert, closed
    QTest::addColumn<QString>("failAt");      // the step that raises, or empty
    QTest::addColumn<int>("failKind");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("changesAfter");   // HasChanges once the flow is over

    const int fw = int(FailKind::Framework), stdErr = int(FailKind::Std), foreign = int(FailKind::Foreign);
    const QString none;
    const QStringList saveEditing = {"BeforeSave", "WriteData", "ds.BeforePost", "ApplyChanges", "AfterSave", "SaveDone"};
    const QStringList transactSaveHead = {"StartTransaction", "BeforeTransactSave"};
    const QStringList transactSaveTail = {"AfterTransactSave", "Commit"};
    const QStringList deleteOne = {"BeforeDelete", "ds.BeforeDelete", "ApplyChanges", "AfterDelete", "SaveDone"};
    const QStringList cancelEditing = {"BeforeCancel", "ds.BeforeCancel", "CancelChanges", "AfterCancel"};

    struct Row {
        const char *name;
        QString flow, setup, failAt;
        int failKind;
        QStringList expected;
        bool changesAfter;
    };
    const QList<Row> rows = {
        {"save browse", "Save", "browse", none, fw, {"BeforeSave", "ApplyChanges", "AfterSave", "SaveDone"}, false},
        {"save edit", "Save", "edit", none, fw, saveEditing, false},
        {"save insert", "Save", "insert", none, fw, saveEditing, false},
        {"save closed", "Save", "closed", none, fw, {}, false},
        {"save fails before", "Save", "edit", "BeforeSave", fw, {"BeforeSave"}, true},
        {"save fails in apply", "Save", "edit", "ApplyChanges", fw,
         {"BeforeSave", "WriteData", "ds.BeforePost", "ApplyChanges"}, true},
        {"save fails after", "Save", "edit", "AfterSave", fw, saveEditing.mid(0, 5), false},
        {"delete", "Delete", "browse", none, fw, deleteOne, false},
        {"delete closed", "Delete", "closed", none, fw, {}, false},
        {"delete fails before", "Delete", "browse", "BeforeDelete", fw, {"BeforeDelete"}, false},
        {"delete fails in apply", "Delete", "browse", "ApplyChanges", fw, deleteOne.mid(0, 3), true},
        {"delete all", "DeleteAll", "browse", none, fw,
         {"BeforeDelete", "ds.BeforeDelete", "ds.BeforeDelete", "ds.BeforeDelete", "ApplyChanges", "AfterDelete",
          "SaveDone"},
         false},
        {"cancel browse", "Cancel", "browse", none, fw, {"BeforeCancel", "CancelChanges", "AfterCancel"}, false},
        {"cancel edit", "Cancel", "edit", none, fw, cancelEditing, false},
        {"cancel closed", "Cancel", "closed", none, fw, {}, false},
        {"cancel fails in cancel changes", "Cancel", "edit", "CancelChanges", fw, cancelEditing.mid(0, 3), false},
        {"transact save", "TransactSave", "edit", none, fw,
         transactSaveHead + saveEditing + transactSaveTail + QStringList{"DoneTransactSave"}, false},
        {"transact save closed", "TransactSave", "closed", none, fw,
         transactSaveHead + transactSaveTail + QStringList{"DoneTransactSave"}, false},
        {"transact save fails to start", "TransactSave", "edit", "StartTransaction", fw, {"StartTransaction"}, true},
        {"transact save fails before", "TransactSave", "edit", "BeforeTransactSave", fw,
         transactSaveHead + QStringList{"Rollback"}, true},
        {"transact save fails in apply", "TransactSave", "edit", "ApplyChanges", fw,
         transactSaveHead + saveEditing.mid(0, 4) + QStringList{"Rollback"}, true},
        {"transact save fails after save", "TransactSave", "edit", "AfterSave", fw,
         transactSaveHead + saveEditing.mid(0, 5) + QStringList{"Rollback"}, true},
        {"transact save fails in commit", "TransactSave", "edit", "Commit", fw,
         transactSaveHead + saveEditing + transactSaveTail + QStringList{"Rollback"}, true},
        // Errors of any class are rolled back and passed on, never reported as a success.
        {"transact save fails after, std error", "TransactSave", "edit", "AfterTransactSave", stdErr,
         transactSaveHead + saveEditing + QStringList{"AfterTransactSave", "Rollback"}, true},
        {"transact save fails after, foreign error", "TransactSave", "edit", "AfterTransactSave", foreign,
         transactSaveHead + saveEditing + QStringList{"AfterTransactSave", "Rollback"}, true},
        {"transact save fails in save done, std error", "TransactSave", "edit", "SaveDone", stdErr,
         transactSaveHead + saveEditing + QStringList{"Rollback"}, true},
        {"transact delete", "TransactDelete", "browse", none, fw,
         QStringList{"StartTransaction", "BeforeTransactDelete"} + deleteOne +
             QStringList{"AfterTransactDelete", "Commit", "DoneTransactDelete"},
         false},
        {"transact delete fails after delete, std error", "TransactDelete", "browse", "AfterDelete", stdErr,
         QStringList{"StartTransaction", "BeforeTransactDelete"} + deleteOne.mid(0, 4) + QStringList{"Rollback"},
         true},
        {"transact delete fails in commit", "TransactDelete", "browse", "Commit", fw,
         QStringList{"StartTransaction", "BeforeTransactDelete"} + deleteOne +
             QStringList{"AfterTransactDelete", "Commit", "Rollback"},
         true},
        {"transact cancel", "TransactCancel", "edit", none, fw,
         QStringList{"BeforeTransactCancel"} + cancelEditing +
             QStringList{"AfterTransactCancel", "Rollback", "DoneTransactCancel"},
         false},
        {"transact cancel browse", "TransactCancel", "browse", none, fw,
         {"BeforeTransactCancel", "BeforeCancel", "CancelChanges", "AfterCancel", "AfterTransactCancel", "Rollback",
          "DoneTransactCancel"},
         false},
        // No rollback after an error, and no Done.
        {"transact cancel fails in cancel", "TransactCancel", "edit", "BeforeCancel", fw,
         {"BeforeTransactCancel", "BeforeCancel"}, true},
        {"transact cancel fails after cancel", "TransactCancel", "edit", "AfterTransactCancel", fw,
         QStringList{"BeforeTransactCancel"} + cancelEditing + QStringList{"AfterTransactCancel"}, false},
        {"transact cancel fails in rollback", "TransactCancel", "edit", "Rollback", fw,
         QStringList{"BeforeTransactCancel"} + cancelEditing + QStringList{"AfterTransactCancel", "Rollback"}, false},
    };
    for (const QString &backend : testdb::backends())
        for (const Row &r : rows)
            QTest::addRow("%s %s", qPrintable(backend), r.name)
                << backend << r.flow << r.setup << r.failAt << r.failKind << r.expected << r.changesAfter;
}

void tst_Zt3CoreFlows::flowStepsRunInOrderFailuresRollBack()
{
    QFETCH(QString, backend);
    QFETCH(QString, flow);
    QFETCH(QString, setup);
    QFETCH(QString, failAt);
    QFETCH(int, failKind);
    QFETCH(QStringList, expected);
    QFETCH(bool, changesAfter);

    World w(backend, QStringLiteral("flow"));
    createTable(w.db(), QStringLiteral("t"), 3);
    w.server->addProvider(QStringLiteral("core"));
    auto owned = std::make_unique<TestCore>(nullptr, QString(), w.server.get(), &w.log);
    TestCore &core = *owned;
    w.cores.push_back(std::move(owned));
    core.setSQL({QStringLiteral("SELECT * FROM t ORDER BY id")});
    core.Open();
    const QStringList before = rowsOf(w.db(), QStringLiteral("t"));

    if (setup == QLatin1String("edit")) {
        core.EditRecord();
        core.f("name")->setAsString(QStringLiteral("改過"));
    } else if (setup == QLatin1String("insert")) {
        core.InsertRecord();
        core.f("id")->setAsInteger(9);
        core.f("code")->setAsString(QStringLiteral("C9"));
    } else if (setup == QLatin1String("closed")) {
        core.Close();
    }
    core.watchEvents();
    w.log.failAt = failAt;
    w.log.failKind = FailKind(failKind);

    bool raised = false;
    try {
        if (flow == QLatin1String("Save"))
            core.Save();
        else if (flow == QLatin1String("Delete"))
            core.Delete();
        else if (flow == QLatin1String("DeleteAll"))
            core.DeleteAll();
        else if (flow == QLatin1String("Cancel"))
            core.Cancel();
        else if (flow == QLatin1String("TransactSave"))
            core.TransactSave();
        else if (flow == QLatin1String("TransactDelete"))
            core.TransactDelete();
        else if (flow == QLatin1String("TransactCancel"))
            core.TransactCancel();
        else
            QFAIL("unknown flow");
    } catch (...) {
        raised = true;
    }
    QCOMPARE(w.log.entries, expected);
    QCOMPARE(raised, !failAt.isEmpty());
    QCOMPARE(core.HasChanges(), changesAfter);
    QVERIFY(!w.server->GetDataBase()->InTransaction());
    // A transactional flow that failed leaves the database as it was.
    if (raised && flow.startsWith(QLatin1String("Transact")))
        QCOMPARE(w.committedRows(QStringLiteral("t")), before);
}

void tst_Zt3CoreFlows::chainSaveIsDepthFirst()
{
    QFETCH(QString, backend);
    World w(backend, QStringLiteral("chainsave"));
    buildChain(w);
    changeEveryCore(w);
    TestCore *m = w.core(QStringLiteral("m"));
    for (const auto &core : w.cores)
        core->watchEvents();

    // Called on the master alone; the details are saved from within this call.
    m->TransactSave();
    QCOMPARE(w.log.only({QStringLiteral("ApplyChanges")}), tagged(kDepthFirst, QStringLiteral("ApplyChanges")));
    // One start and one commit for the whole chain, both by m. The details save inside the
    // master's transaction and open none of their own, which is what lets a single rollback undo
    // all five cores.
    QCOMPARE(w.log.only({QStringLiteral("StartTransaction"), QStringLiteral("Commit")}),
             (QStringList{QStringLiteral("m.StartTransaction"), QStringLiteral("m.Commit")}));
    QCOMPARE(w.log.only({QStringLiteral("DoneTransactSave")}), QStringList{QStringLiteral("m.DoneTransactSave")});
    // d21 has three rows because of the inserted record 9. The first row of d11, for example, has
    // to read "1 C1 d11新".
    for (const auto &core : w.cores) {
        QVERIFY2(!core->HasChanges(), qPrintable(core->name()));
        const QStringList rows = w.committedRows(core->name());
        QCOMPARE(rows.first(), QStringLiteral("1 C1 %1新").arg(core->name()));
        QCOMPARE(rows.size(), core->name() == QLatin1String("d21") ? 3 : 2);
    }
}

void tst_Zt3CoreFlows::chainDeleteEmptiesTheDetailsFirst()
{
    QFETCH(QString, backend);
    World w(backend, QStringLiteral("chaindelete"));
    buildChain(w);
    for (const auto &core : w.cores)
        core->watchEvents();

    w.core(QStringLiteral("m"))->TransactDelete();
    // Every record of each detail (and of their details) goes before the
    // master's current record; each core applies right after its deletes.
    QStringList expected;
    // Builds the expected log core by core. It begins with d11.ds.BeforeDelete twice and
    // d11.ApplyChanges, and ends with m.ds.BeforeDelete once and m.ApplyChanges, since of the
    // master only the current record goes.
    for (const QString &tag : kDepthFirst) {
        const int deletes = tag == QLatin1String("m") ? 1 : 2;
        for (int i = 0; i < deletes; ++i)
            expected << tag + QStringLiteral(".ds.BeforeDelete");
        expected << tag + QStringLiteral(".ApplyChanges");
    }
    QCOMPARE(w.log.only({QStringLiteral("ds.BeforeDelete"), QStringLiteral("ApplyChanges")}), expected);
    // m was on record 1, so its record 2 is the one row left in the five tables.
    for (const QString &table : kChainTables)
        QCOMPARE(w.committedRows(table),
                 table == QLatin1String("m") ? QStringList{QStringLiteral("2 C2 m2")} : QStringList());
    for (const auto &core : w.cores)
        QVERIFY(!core->HasChanges());
}

void tst_Zt3CoreFlows::chainCancelIsDepthFirst()
{
    QFETCH(QString, backend);
    World w(backend, QStringLiteral("chaincancel"));
    buildChain(w);
    changeEveryCore(w);
    for (const auto &core : w.cores)
        core->watchEvents();

    w.core(QStringLiteral("m"))->TransactCancel();
    QCOMPARE(w.log.only({QStringLiteral("CancelChanges")}), tagged(kDepthFirst, QStringLiteral("CancelChanges")));
    // A cancel only drops changes: nothing may be sent to the database on the way.
    QCOMPARE(w.log.only({QStringLiteral("SaveDone"), QStringLiteral("ApplyChanges")}), QStringList());
    // Each kind of change is checked for its undoing: dsBrowse for the edits that d1 and m had
    // open, the count of 2 for d21's inserted record, and the name for the edit of record 1. The
    // original name is the tag followed by the record number, so d11 expects "d111".
    for (const auto &core : w.cores) {
        QVERIFY(!core->HasChanges());
        QCOMPARE(core->State(), dsBrowse);
        QCOMPARE(core->query->RecordCount(), 2);
        core->go(1);
        QCOMPARE(core->f("name")->asString(), core->name() + QStringLiteral("1"));
        QCOMPARE(w.committedRows(core->name()).first(), QStringLiteral("1 C1 %1").arg(core->name() + QLatin1Char('1')));
    }
}

void tst_Zt3CoreFlows::saveOfClosedMasterSavesItsDetails()
{
    QFETCH(QString, backend);
    World w(backend, QStringLiteral("closedmaster"));
    buildChain(w);
    changeEveryCore(w);
    TestCore *m = w.core(QStringLiteral("m"));
    // Drops m's open edit before the close, so that m holds no change of its own and its row must
    // still read "1 C1 m1" at the end.
    m->CancelRecord();
    m->Close();
    for (const auto &core : w.cores)
        core->watchEvents();

    // A plain Save, so no transaction spans the details. The closed master is passed over, yet the
    // call still reaches all four of them, d11 and d21 included.
    m->Save();
    QCOMPARE(w.log.only({QStringLiteral("BeforeSave")}),
             tagged(kDepthFirst.mid(0, 4), QStringLiteral("BeforeSave")));  // not m's
    // Covers every step, not just BeforeSave: no entry in the log may carry m's tag.
    QVERIFY(!w.log.entries.join(QLatin1Char(' ')).contains(QLatin1String("m.")));
    for (const QString &tag : kDepthFirst.mid(0, 4))
        QCOMPARE(w.committedRows(tag).first(), QStringLiteral("1 C1 %1新").arg(tag));
    QCOMPARE(w.committedRows(QStringLiteral("m")).first(), QStringLiteral("1 C1 m1"));
}

void tst_Zt3CoreFlows::refusedSaveIsAllOrNothing_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("refused");  // the core whose change the database refuses
    // The three choices fail at different depths: d11 is the first core applied, d21 comes after
    // two that succeeded, and m comes last, after all the details.
    for (const QString &backend : testdb::backends())
        for (const QString &tag : {QStringLiteral("d11"), QStringLiteral("d21"), QStringLiteral("m")})
            QTest::addRow("%s %s", qPrintable(backend), qPrintable(tag)) << backend << tag;
}

void tst_Zt3CoreFlows::refusedSaveIsAllOrNothing()
{
    QFETCH(QString, backend);
    QFETCH(QString, refused);
    World w(backend, QStringLiteral("refused"));
    buildChain(w);
    changeEveryCore(w);
    TestCore *bad = w.core(refused);
    // When m is the refused core, this move also posts its open edit of record 1, so m then has
    // two changes in its log.
    bad->go(2);
    bad->EditRecord();
    // The dataset takes the duplicate without complaint and PostRecord succeeds. The error comes
    // from the database, when the change is applied.
    bad->f("code")->setAsString(QStringLiteral("C1"));  // a duplicate of record 1's code
    bad->PostRecord();

    // The changes of a core: those in its log and an unposted edit.
    const auto pending = [](TestCore *core) {
        // The sum stays the same when a save posts an edit and is then rolled back. With d21
        // refused, d1 goes from 0 logged plus 1 open to 1 logged plus 0 open; comparing
        // ChangeCount alone would report a difference.
        return core->query->ChangeCount() + (isEditState(core->query->State()) ? 1 : 0);
    };
    QMap<QString, int> changeCounts;
    QMap<QString, QStringList> committed;
    for (const auto &core : w.cores) {
        changeCounts[core->name()] = pending(core.get());
        committed[core->name()] = w.committedRows(core->name());
    }
    for (const auto &core : w.cores)
        core->watchEvents();

    TestCore *m = w.core(QStringLiteral("m"));
    try {
        m->TransactSave();
        QFAIL("the refused change did not fail the save");
    } catch (const EDatabaseError &e) {
        // The message names the core that was refused, although the call was made on m.
        QCOMPARE(e.message(), QStringLiteral("資料異動失敗!!! (%1)").arg(refused));
    }
    // The cores up to the refused one applied, the rest never ran; the
    // transaction was rolled back and Done did not fire.
    const QStringList applied = kDepthFirst.mid(0, kDepthFirst.indexOf(refused) + 1);
    // The refused core counts among the applied ones, as its ApplyChanges is logged before the
    // database refuses. For d21, at index 2, the list is d11, d1, d21; for m it is all five.
    QCOMPARE(w.log.only({QStringLiteral("ApplyChanges")}), tagged(applied, QStringLiteral("ApplyChanges")));
    QCOMPARE(w.log.only({QStringLiteral("Rollback"), QStringLiteral("Commit"), QStringLiteral("DoneTransactSave")}),
             QStringList{QStringLiteral("m.Rollback")});
    QVERIFY(!w.server->GetDataBase()->InTransaction());

    // Nothing reached the database, and every change is still in its log.
    for (const auto &core : w.cores) {
        const QString tag = core->name();
        QCOMPARE(w.committedRows(tag), committed[tag]);
        // This matters most for the cores applied before the refused one. Their rows were accepted
        // and then rolled back, so a log emptied at the apply would lose those changes for the
        // next save.
        QVERIFY2(core->HasChanges(), qPrintable(tag));
        QCOMPARE(pending(core.get()), changeCounts[tag]);
        core->go(1);
        QCOMPARE(core->f("name")->asString(), tag + QStringLiteral("新"));
    }

    // Once the refused change is put right, the same save goes through whole.
    bad->go(2);
    bad->EditRecord();
    bad->f("code")->setAsString(QStringLiteral("X2"));
    bad->PostRecord();
    m->TransactSave();
    // The second save must send everything again, including what the first had applied and rolled
    // back.
    for (const auto &core : w.cores) {
        QVERIFY(!core->HasChanges());
        QCOMPARE(w.committedRows(core->name()).first(), QStringLiteral("1 C1 %1新").arg(core->name()));
    }
    // Only the code of record 2 was changed, so its name is still the original one: for d11 the
    // row is "2 X2 d112".
    QCOMPARE(w.committedRows(refused).at(1), QStringLiteral("2 X2 %1").arg(refused + QLatin1Char('2')));
    // The insert of record 9 came through the failed save and was stored exactly once.
    QCOMPARE(w.committedRows(QStringLiteral("d21")).size(), 3);
}

void tst_Zt3CoreFlows::transactCancelRollsBack()
{
    QFETCH(QString, backend);
    World w(backend, QStringLiteral("cancelrollback"));
    TestCore *core = w.add(QStringLiteral("t"), 2);
    // Work done inside a transaction that is still open: a change applied
    // by the core and a row written directly.
    core->StartTransaction();
    // This change goes through the core and is applied, but not committed. The next row is written
    // past the core, which has no record of it, so only a rollback of the database can remove it.
    core->go(1);
    core->EditRecord();
    core->f("name")->setAsString(QStringLiteral("改過"));
    core->PostRecord();
    core->ApplyChanges();
    exec(w.db(), QStringLiteral("INSERT INTO t (id, code, name) VALUES (7, 'C7', 't7')"));
    QVERIFY(w.server->GetDataBase()->InTransaction());

    core->TransactCancel();
    QVERIFY(!w.server->GetDataBase()->InTransaction());
    // Read over the same connection that wrote row 7, so the row would show up here if the
    // transaction were still open.
    QCOMPARE(rowsOf(w.db(), QStringLiteral("t")), (QStringList{QStringLiteral("1 C1 t1"), QStringLiteral("2 C2 t2")}));
    QVERIFY(!core->HasChanges());
    // The client's copy has to go back as well, even though its change had already been applied.
    core->go(1);
    QCOMPARE(core->f("name")->asString(), QStringLiteral("t1"));
}

void tst_Zt3CoreFlows::withoutTransactionInterface()
{
    QFETCH(QString, backend);
    // The false gives a server whose GetDataBase() returns null, which the next line confirms
    // before the test relies on it.
    World w(backend, QStringLiteral("nodatabase"), false);
    QVERIFY(!w.server->GetDataBase());
    buildChain(w);
    changeEveryCore(w);
    TestCore *m = w.core(QStringLiteral("m"));
    m->go(2);  // posts m's edit of record 1
    // m now has two changes in its log: record 1's new name, which the database accepts, and
    // record 2's duplicate code, which it refuses.
    m->EditRecord();
    m->f("code")->setAsString(QStringLiteral("C1"));
    m->PostRecord();

    // The transaction steps run and do nothing: every apply commits what
    // the database accepts at once, so only the refused change is left.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, m->TransactSave());
    for (const QString &tag : kDepthFirst.mid(0, 4)) {
        QVERIFY(!w.core(tag)->HasChanges());
        QCOMPARE(w.committedRows(tag).first(), QStringLiteral("1 C1 %1新").arg(tag));
    }
    // Of m's two changes the accepted one has left the log and the refused one stays, in step with
    // the table: record 1 has its new name, record 2 is unchanged. Without a transaction, a failed
    // save is kept in part, down to single records of one core.
    QCOMPARE(m->query->ChangeCount(), 1);
    QCOMPARE(w.committedRows(QStringLiteral("m")), (QStringList{QStringLiteral("1 C1 m新"), QStringLiteral("2 C2 m2")}));
}

// Runs the tests with a core application and no GUI, so no display is needed. The moc file is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_Zt3CoreFlows)
#include "tst_zt3coreflows.moc"
