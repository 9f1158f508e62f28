// The remote core on SQLite and PostgreSQL: its settings and their way to
// the current query, an assigned query and its end, the reconcile handler
// that always stays, the texts of refused records, saves that reach the
// database, refusals from a second desk (changed meanwhile, duplicate key
// on insert and on update, any other constraint) each with its box and the
// change kept in the log, and the transaction interface of each kind of
// connection.
#include "RemoteTestKit.h"

#include <QTest>

using namespace rtest;

namespace {

// t with a check constraint besides the keys: id, code (unique), name, qty >= 0.
void createChecked(ServerDatabase *db, int rows)
{
    // The refusal cases break these rules one at a time: a second id 9 breaks the primary key,
    // code C3 given to row 2 breaks the unique key, and qty -1 breaks the check. Changing a
    // constraint here changes which box refusedBySecondDesk sees.
    exec(db, QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, code VARCHAR(10) NOT NULL UNIQUE, "
                            "name VARCHAR(40), qty INTEGER CHECK (qty >= 0))"));
    // One argument fills all four markers of the statement, so row 2 becomes (2, 'C2', 't2', 2).
    for (int i = 1; i <= rows; ++i)
        exec(db, QStringLiteral("INSERT INTO t VALUES (%1, 'C%1', 't%1', %1)").arg(i));
}

QStringList publishedNames(const QMetaObject &meta)
{
    // Starting at propertyOffset() leaves out the properties inherited from base classes. The
    // names come in declaration order, so the lists in newCore fix the order of the properties as
    // well as their names.
    QStringList names;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        names.append(QString::fromLatin1(meta.property(i).name()));
    return names;
}

// A core that counts its SaveDone calls. It still calls the base version, so the applied state is
// handled as in a plain core and only the counter is added.
class CountingCore : public TZrCore {
public:
    int saveDones = 0;
    void SaveDone() override
    {
        ++saveDones;
        TZrCore::SaveDone();
    }
};

} // namespace

class tst_Zt3HrCore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newCoreOwnsItsInternalDataSet();
    void settingsGoToTheCurrentQuery_data() { addBackends(); }
    void settingsGoToTheCurrentQuery();
    void assignedQueryAndItsEnd_data() { addBackends(); }
    void assignedQueryAndItsEnd();
    void reconcileHandlerStaysInstalled();
    void refusalShowsItsTextInErrorBox_data();
    void refusalShowsItsTextInErrorBox();

    void updatesAppliedFollowsTheApply_data() { addBackends(); }
    void updatesAppliedFollowsTheApply();
    void savesReachTheDatabase_data() { addBackends(); }
    void savesReachTheDatabase();
    void refusedBySecondDesk_data();
    void refusedBySecondDesk();
    void transactSaveRunsInTransactionOnlyWhenOffered_data();
    void transactSaveRunsInTransactionOnlyWhenOffered();
    void transactSaveEndsTheDetailsSaves_data() { addBackends(); }
    void transactSaveEndsTheDetailsSaves();
};

void tst_Zt3HrCore::newCoreOwnsItsInternalDataSet()
{
    TZrCore core;
    QCOMPARE(core.PacketRecords(), 5);
    TZrQuery *internal = core.InternalDataSet();
    QVERIFY(internal);
    QCOMPARE(internal->name(), QStringLiteral("DataSet"));
    QCOMPARE(internal->owner(), static_cast<Component *>(&core));
    QCOMPARE(internal->PacketRecords(), 5);
    QCOMPARE(core.dataSet(), internal);
    QCOMPARE(static_cast<ClientDataSet *>(core.TZCustomCore::dataSet()), static_cast<ClientDataSet *>(internal));
    QCOMPARE(internal->OwnerCore(), &core);
    QCOMPARE(core.InternalDataSource()->dataSet(), static_cast<DataSet *>(internal));
    QCOMPARE(core.dataSource()->dataSet(), static_cast<DataSet *>(internal));
    QVERIFY(bool(internal->OnReconcileError));
    QVERIFY(!core.UpdatesApplied());
    QCOMPARE(core.GetDataBase(), nullptr);
    QCOMPARE(core.DataMode(), cmInactive);

    QCOMPARE(publishedNames(TZrCore::staticMetaObject),
             (QStringList{"DataSet", "RemoteServer", "PacketRecords", "ProviderName", "SQL", "Master", "MasterFields",
                          "LinkFields", "DataSource", "Active", "OnReconcileError"}));
    QCOMPARE(publishedNames(TZrQuery::staticMetaObject),
             (QStringList{"SQL", "Master", "USERMan", "OnApplyAllBefore", "OnApplyAllAfter", "OnCancelAllBefore",
                          "OnCancelAllAfter"}));
    QVERIFY(core.setProperty("PacketRecords", 9));
    QCOMPARE(internal->PacketRecords(), 9);
    QVERIFY(core.setProperty("SQL", QStringList{QStringLiteral("SELECT 1")}));
    QCOMPARE(internal->sqlLines(), QStringList{QStringLiteral("SELECT 1")});
}

// Each setting is made on the core and read back from its query, then an open shows that the
// settings also take effect.
void tst_Zt3HrCore::settingsGoToTheCurrentQuery()
{
    QFETCH(QString, backend);
    Site site(backend, QStringLiteral("core_settings"));
    coretest::createTable(site.db(), QStringLiteral("t"), 3);
    // A connection of its own to the same database, held by a smart pointer so that the test can
    // destroy it while the core still refers to it.
    auto second = connectDesk(site.info);
    TZrCore core;
    TZrQuery *q = core.dataSet();
    core.setRemoteServer(site.server.get());
    core.setProviderName(kProvider);
    // Two is less than the three rows of the table, so the record count of 2 after the open shows
    // that the packet size reached the fetch.
    core.setPacketRecords(2);
    core.setSQL({QStringLiteral("SELECT * FROM t"), QStringLiteral("ORDER BY id")});
    QCOMPARE(q->RemoteServer(), static_cast<Connection *>(site.server.get()));
    QCOMPARE(q->ProviderName(), kProvider);
    QCOMPARE(q->PacketRecords(), 2);
    QCOMPARE(q->sqlLines(), core.SQL()->strings());
    core.Open();
    QCOMPARE(core.DataMode(), cmBrowse);
    QCOMPARE(q->RecordCount(), 2);
    // Two records were fetched so far; walking through the set brings in the third.
    QCOMPARE(ids(q), (QList<int>{1, 2, 3}));

    TCustomUSER user;
    core.setUSERMan(&user);
    QCOMPARE(q->USERMan(), &user);

    // A changed SQL text closes the query; the next open runs the new text.
    core.setSQL({QStringLiteral("SELECT * FROM t WHERE id > 1 ORDER BY id")});
    QVERIFY(!core.Active());
    core.Open();
    QCOMPARE(ids(q), (QList<int>{2, 3}));

    // The remote server going away leaves both without one.
    core.setRemoteServer(second.get());
    QCOMPARE(q->RemoteServer(), static_cast<Connection *>(second.get()));
    // Closed first, so that what follows tests the references to the connection and not an open
    // query losing its server.
    core.Close();
    second.reset();
    QCOMPARE(core.RemoteServer(), nullptr);
    QCOMPARE(q->RemoteServer(), nullptr);
    QCOMPARE(core.GetDataBase(), nullptr);
}

// Follows a query through being assigned, being destroyed while assigned, and outliving its core.
// The internal query steps back when another is assigned and returns when that one goes.
void tst_Zt3HrCore::assignedQueryAndItsEnd()
{
    QFETCH(QString, backend);
    Site site(backend, QStringLiteral("core_assign"));
    coretest::createTable(site.db(), QStringLiteral("t"), 3);
    auto core = makeCore(QStringLiteral("Core"), site.server.get(), QStringLiteral("SELECT * FROM t ORDER BY id"));
    core->setPacketRecords(7);
    TCustomUSER user;
    core->setUSERMan(&user);
    TZrQuery *internal = core->InternalDataSet();
    // The internal query is opened and the assigned one stays closed, so the Active() checks below
    // can tell whether the two states are kept apart.
    core->Open();

    auto outside = std::make_unique<TZrQuery>();
    // This text names a table that does not exist. The later open can deliver rows 1, 2 and 3 only
    // because the assignment replaced it with the SQL of the core.
    outside->setSQL({QStringLiteral("SELECT * FROM nosuch")});
    core->setDataSet(outside.get());
    QCOMPARE(core->dataSet(), outside.get());
    QCOMPARE(outside->sqlLines(), core->SQL()->strings());
    QCOMPARE(outside->RemoteServer(), static_cast<Connection *>(site.server.get()));
    QCOMPARE(outside->ProviderName(), kProvider);
    QCOMPARE(outside->PacketRecords(), 7);
    QCOMPARE(outside->USERMan(), &user);
    QCOMPARE(outside->OwnerCore(), core.get());
    QCOMPARE(internal->OwnerCore(), nullptr);  // no longer the core's dataset
    QCOMPARE(core->dataSource()->dataSet(), static_cast<DataSet *>(outside.get()));
    QVERIFY(!outside->Active());  // it keeps its own state
    QVERIFY(internal->Active());
    QVERIFY(!outside->OnReconcileError);  // the handler stays where it was
    core->Open();
    QCOMPARE(ids(outside.get()), (QList<int>{1, 2, 3}));

    // Settings follow the current query.
    core->setProviderName(QStringLiteral("other"));
    QCOMPARE(outside->ProviderName(), QStringLiteral("other"));
    QCOMPARE(internal->ProviderName(), kProvider);
    core->setProviderName(kProvider);

    // Destroyed while it is still the core's current query. The core has to notice this and fall
    // back to its internal query, data source included.
    outside.reset();
    QCOMPARE(core->dataSet(), internal);
    QCOMPARE(core->dataSource()->dataSet(), static_cast<DataSet *>(internal));
    QCOMPARE(internal->OwnerCore(), core.get());
    QVERIFY(core->Active());  // the internal query was open all along
    // Assigning null selects the internal query; a core is not left without a query.
    core->setDataSet(nullptr);
    QCOMPARE(core->dataSet(), internal);

    // A query that outlives its core keeps no reference to it.
    auto survivor = std::make_unique<TZrQuery>();
    core->setDataSet(survivor.get());
    // Assigning a query does not give it a handler, as checked above for the outside query.
    // Setting the event does, even with an empty function: the core then puts its own handler on
    // the current query.
    core->setOnReconcileError({});
    QVERIFY(bool(survivor->OnReconcileError));
    core.reset();
    QCOMPARE(survivor->OwnerCore(), nullptr);
    Boxes boxes;
    // Code 1 brings up a box while the core lives, see refusalTexts_data. The empty box list below
    // therefore shows that the handler does nothing once its core is gone.
    EReconcileError error(1, QString());
    ReconcileAction action = raSkip;
    survivor->OnReconcileError(survivor.get(), error, ukModify, action);
    QVERIFY(boxes.texts().isEmpty());
}

// Tries to replace the handler in both ways open to a caller, and then calls what is installed to
// see whose code runs.
void tst_Zt3HrCore::reconcileHandlerStaysInstalled()
{
    TZrCore core;
    bool written = false;
    // The first attempt uses a function of its own through the setter, the second an empty one
    // through the property. Afterwards the handler must still exist and written must still be
    // false.
    core.setOnReconcileError([&](ClientDataSet *, EReconcileError &, UpdateKind, ReconcileAction &) { written = true; });
    QVERIFY(core.setProperty("OnReconcileError", QVariant::fromValue(ClientDataSet::ReconcileErrorEvent())));
    const ClientDataSet::ReconcileErrorEvent handler = core.OnReconcileError();
    QVERIFY(bool(handler));
    Boxes boxes;
    EReconcileError error(9729, QStringLiteral("duplicate"));
    // Starts with a value other than the raSkip used elsewhere, so that a handler which assigns
    // raSkip would be noticed.
    ReconcileAction action = raCorrect;
    handler(core.dataSet(), error, ukInsert, action);
    QVERIFY(!written);
    QCOMPARE(action, raCorrect);  // the proposal is left as it came
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("鍵值重覆,資料無法新增！")});
    QVERIFY(boxes.allErrorBoxesWithOk());
}

void tst_Zt3HrCore::refusalShowsItsTextInErrorBox_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::newRow("changed by another user") << 1 << "x" << QStringLiteral("資料已被其他使用者異動,資料無法更新,");
    QTest::newRow("duplicate on insert") << 9729 << "x" << QStringLiteral("鍵值重覆,資料無法新增！");
    QTest::newRow("duplicate on update") << 9996 << "x" << QStringLiteral("鍵值重覆,資料無法更新！");
    QTest::newRow("any other") << 5 << "磁碟已滿" << QStringLiteral("錯誤訊息：磁碟已滿\r錯誤代號：5");
    QTest::newRow("message with markers") << 65535 << "50% %1 %2" << QStringLiteral("錯誤訊息：50% %1 %2\r錯誤代號：65535");
}

void tst_Zt3HrCore::refusalShowsItsTextInErrorBox()
{
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(QString, text);
    TZrCore core;
    Boxes boxes;
    EReconcileError error(quint16(code), message);
    ReconcileAction action = raSkip;
    core.HandleReconcileError(core.dataSet(), error, ukModify, action);
    QCOMPARE(boxes.texts(), QStringList{text});
    QVERIFY(boxes.allErrorBoxesWithOk());
}

// UpdatesApplied() tells whether the last apply sent something. The steps build on one another:
// each leaves the flag and the record in the state from which the next one starts.
void tst_Zt3HrCore::updatesAppliedFollowsTheApply()
{
    QFETCH(QString, backend);
    Site site(backend, QStringLiteral("core_applied"));
    coretest::createTable(site.db(), QStringLiteral("t"), 3);
    auto core = makeCore(QStringLiteral("Core"), site.server.get(), QStringLiteral("SELECT * FROM t ORDER BY id"));
    QStringList log;
    // Takes the place of the server's provider for this query and writes "t apply" to the log when
    // changes arrive, which lets the test count what was really sent.
    RecordingProvider provider(site.db(), QStringLiteral("t"), &log);
    core->dataSet()->setProvider(&provider);
    core->Open();
    TZrQuery *q = core->dataSet();
    // Leaves the record in edit state. The callers decide whether it is posted explicitly or by
    // the apply.
    const auto rename = [&](const QString &name) {
        core->EditRecord();
        q->FieldByName(QStringLiteral("name"))->setAsString(name);
    };

    core->ApplyChanges();
    QVERIFY(!core->UpdatesApplied());
    QVERIFY(!log.contains(QStringLiteral("t apply")));  // nothing sent

    rename(QStringLiteral("a"));
    // An open edit already counts as a change for the core, while ChangeCount() of the query
    // counts posted changes and is still 0.
    QVERIFY(core->HasChanges());  // while editing, before any post
    QCOMPARE(q->ChangeCount(), 0);
    core->PostRecord();
    core->ApplyChanges();
    QVERIFY(core->UpdatesApplied());
    QCOMPARE(log.count(QStringLiteral("t apply")), 1);
    QVERIFY(!core->HasChanges());
    // SaveDone() ends the save and takes the flag back, without another apply.
    core->SaveDone();
    QVERIFY(!core->UpdatesApplied());

    rename(QStringLiteral("b"));
    core->ApplyChanges();  // the edit is posted by the apply
    QVERIFY(core->UpdatesApplied());
    // With nothing left to send, this apply turns the flag from true to false. The log keeps its
    // two entries, one for "a" and one for "b".
    core->ApplyChanges();
    QVERIFY(!core->UpdatesApplied());
    QCOMPARE(log.count(QStringLiteral("t apply")), 2);

    rename(QStringLiteral("c"));
    core->PostRecord();
    // The cancel goes back to "b" and not to the fetched "t1", because an applied change becomes
    // the new base of the record.
    core->CancelChanges();
    QVERIFY(!core->UpdatesApplied());
    QVERIFY(!core->HasChanges());
    QCOMPARE(q->FieldByName(QStringLiteral("name"))->asString(), QStringLiteral("b"));
    QCOMPARE(site.committedRows(QStringLiteral("t")).first(), QStringLiteral("1 C1 b"));
}

// One edit, one insert and one delete, each saved in its own transaction, and then a look at the
// committed rows.
void tst_Zt3HrCore::savesReachTheDatabase()
{
    QFETCH(QString, backend);
    Site site(backend, QStringLiteral("core_save"));
    coretest::createTable(site.db(), QStringLiteral("t"), 3);
    auto core = makeCore(QStringLiteral("Core"), site.server.get(), QStringLiteral("SELECT * FROM t ORDER BY id"));
    core->Open();
    TZrQuery *q = core->dataSet();
    // Reading the ids leaves the cursor on the last row, which is why the name compared next is t3
    // and why First() is needed before the edit.
    QCOMPARE(ids(q), (QList<int>{1, 2, 3}));
    QCOMPARE(q->FieldByName(QStringLiteral("name"))->asString(), QStringLiteral("t3"));
    bool inTransaction = false;
    // Records whether the transaction is already running when the event before the save fires.
    core->setOnBeforeTransactSave([&](TZCustomCore *) { inTransaction = core->GetDataBase()->InTransaction(); });

    q->First();
    core->EditRecord();
    q->FieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("改名"));
    // The record is still being edited here; the save posts it itself.
    core->TransactSave();
    QVERIFY(inTransaction);
    core->InsertRecord();
    q->FieldByName(QStringLiteral("id"))->setAsInteger(4);
    q->FieldByName(QStringLiteral("code"))->setAsString(QStringLiteral("C4"));
    q->FieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("新增"));
    core->TransactSave();
    // Searches by value because the insert moved the cursor. The loop ends at the row itself, so
    // id 2 has to be in the set.
    for (q->First(); q->FieldByName(QStringLiteral("id"))->asInteger() != 2; q->Next()) {
    }
    core->TransactDelete();

    QVERIFY(!core->HasChanges());
    QVERIFY(!core->GetDataBase()->InTransaction());
    // Row 1 has its new name, row 2 is gone and row 4 is added. The delete needed no separate
    // save.
    QCOMPARE(site.committedRows(QStringLiteral("t")), (QStringList{"1 C1 改名", "3 C3 t3", "4 C4 新增"}));
}

void tst_Zt3HrCore::refusedBySecondDesk_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("conflict");
    for (const QString &b : testdb::backends())
        for (const char *c : {"changed by another user", "duplicate on insert", "duplicate on update", "other"})
            QTest::addRow("%s %s", qPrintable(b), c) << b << QString::fromLatin1(c);
}

void tst_Zt3HrCore::refusedBySecondDesk()
{
    QFETCH(QString, backend);
    QFETCH(QString, conflict);
    Site site(backend, QStringLiteral("core_refused"));
    createChecked(site.db(), 3);
    auto deskB = connectDesk(site.info);
    const QString sql = QStringLiteral("SELECT * FROM t ORDER BY id");
    auto a = makeCore(QStringLiteral("DeskA"), site.server.get(), sql);
    auto b = makeCore(QStringLiteral("DeskB"), deskB.get(), sql);
    a->Open();
    b->Open();
    const auto edit = [](TZrCore *core, int id, const char *field, const QVariant &value) {
        TZrQuery *q = core->dataSet();
        for (q->First(); q->FieldByName(QStringLiteral("id"))->asInteger() != id; q->Next()) {
        }
        core->EditRecord();
        q->FieldByName(QLatin1String(field))->setValue(value);
        core->PostRecord();
    };
    const auto insert = [](TZrCore *core, int id, const QString &code) {
        core->InsertRecord();
        core->dataSet()->FieldByName(QStringLiteral("id"))->setAsInteger(id);
        core->dataSet()->FieldByName(QStringLiteral("code"))->setAsString(code);
        core->PostRecord();
    };

    QStringList expected;
    if (conflict == QLatin1String("changed by another user")) {
        edit(b.get(), 1, "name", QStringLiteral("B1"));
        edit(b.get(), 2, "name", QStringLiteral("B2"));
        b->TransactSave();
        edit(a.get(), 1, "name", QStringLiteral("A1"));
        edit(a.get(), 2, "name", QStringLiteral("A2"));
        edit(a.get(), 3, "name", QStringLiteral("A3"));  // accepted, then rolled back with the rest
        expected = QStringList(2, QStringLiteral("資料已被其他使用者異動,資料無法更新,"));
    } else if (conflict == QLatin1String("duplicate on insert")) {
        insert(b.get(), 9, QStringLiteral("C9"));
        b->TransactSave();
        insert(a.get(), 9, QStringLiteral("C9a"));
        expected = QStringList{QStringLiteral("鍵值重覆,資料無法新增！")};
    } else if (conflict == QLatin1String("duplicate on update")) {
        edit(a.get(), 2, "code", QStringLiteral("C3"));
        expected = QStringList{QStringLiteral("鍵值重覆,資料無法更新！")};
    } else {
        edit(a.get(), 1, "qty", -1);
    }
    const QStringList before = site.committedRows(QStringLiteral("t"));
    const int changes = a->dataSet()->ChangeCount();

    Boxes boxes;
    QList<TRefusal> refusals;
    try {
        a->TransactSave();
        QFAIL("the refused save succeeded");
    } catch (const EApplyFailed &e) {
        QCOMPARE(e.message(), QStringLiteral("資料異動失敗!!! (DeskA)"));
        refusals = e.refusals();
    }
    // The caller hears of every refused record as its box told it.
    QStringList refusedTexts;
    for (const TRefusal &r : refusals) {
        refusedTexts.append(r.text);
        QCOMPARE(r.kind, conflict == QLatin1String("duplicate on insert") ? ukInsert : ukModify);
        if (conflict == QLatin1String("duplicate on insert"))
            QCOMPARE(r.code, ReconcileDuplicateOnInsert);
        else if (conflict == QLatin1String("duplicate on update"))
            QCOMPARE(r.code, ReconcileDuplicateOnUpdate);
        else if (conflict == QLatin1String("changed by another user"))
            QCOMPARE(r.code, ReconcileChangedByOther);
    }
    QCOMPARE(refusedTexts, boxes.texts());
    if (conflict == QLatin1String("other")) {
        // The server's message and its code: SQLite's extended result code
        // for a check constraint, PostgreSQL's SQLSTATE.
        const QString code = site.postgres() ? QStringLiteral("23514") : QStringLiteral("275");
        QCOMPARE(boxes.texts().size(), 1);
        const QString text = boxes.texts().first();
        QVERIFY2(text.startsWith(QStringLiteral("錯誤訊息：")), qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("\r錯誤代號：") + code), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("check"), Qt::CaseInsensitive), qPrintable(text));
    } else {
        QCOMPARE(boxes.texts(), expected);
    }
    QVERIFY(boxes.allErrorBoxesWithOk());
    // Nothing of the save reached the database, every change is still to do.
    QVERIFY(a->HasChanges());
    QCOMPARE(a->dataSet()->ChangeCount(), changes);
    QCOMPARE(site.committedRows(QStringLiteral("t")), before);
    QVERIFY(!a->GetDataBase()->InTransaction());
    // Given up, the record is as fetched again.
    a->TransactCancel();
    QVERIFY(!a->HasChanges());
}

void tst_Zt3HrCore::transactSaveRunsInTransactionOnlyWhenOffered_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("offered");
    for (const QString &b : testdb::backends()) {
        QTest::addRow("%s midas connection", qPrintable(b)) << b << "midas" << true;
        QTest::addRow("%s midas connection without the interface", qPrintable(b)) << b << "midas" << false;
        QTest::addRow("%s remote server", qPrintable(b)) << b << "remote" << true;
        QTest::addRow("%s plain connection", qPrintable(b)) << b << "plain" << false;
    }
}

void tst_Zt3HrCore::transactSaveRunsInTransactionOnlyWhenOffered()
{
    QFETCH(QString, backend);
    QFETCH(QString, kind);
    QFETCH(bool, offered);
    const testdb::DatabaseInfo info = testdb::createDatabase(backend, QStringLiteral("core_tx"));
    std::unique_ptr<Connection> server;
    if (kind == QLatin1String("midas"))
        server = std::make_unique<TZMIDASConnection>();
    else if (kind == QLatin1String("remote"))
        server = std::make_unique<TZRemoteServer>();
    else
        server = std::make_unique<Connection>();
    testdb::configure(*server, info);
    server->setOfferDataBase(offered || kind == QLatin1String("plain"));
    server->addProvider(kProvider);
    server->Open();
    coretest::createTable(server->database(), QStringLiteral("t"), 2);
    auto core = makeCore(QStringLiteral("Core"), server.get(), QStringLiteral("SELECT * FROM t ORDER BY id"));
    core->Open();
    QCOMPARE(core->GetDataBase() != nullptr, offered);
    bool inTransaction = false;
    core->setOnAfterTransactSave([&](TZCustomCore *) {
        inTransaction = core->GetDataBase() && core->GetDataBase()->InTransaction();
    });

    core->EditRecord();
    core->dataSet()->FieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("x"));
    core->TransactSave();
    QCOMPARE(inTransaction, offered);
    core->TransactCancel();  // its rollback finds no transaction: nothing happens
    std::unique_ptr<ServerDatabase> other(testdb::openDatabase(info, QStringLiteral("other")));
    QCOMPARE(coretest::rowsOf(other.get(), QStringLiteral("t")).first(), QStringLiteral("1 C1 x"));
    core.reset();
}

// A save on the master has to carry its detail along, even if the detail alone has changes.
void tst_Zt3HrCore::transactSaveEndsTheDetailsSaves()
{
    QFETCH(QString, backend);
    Site site(backend, QStringLiteral("core_details"));
    coretest::createTable(site.db(), QStringLiteral("m"), 1);
    coretest::createTable(site.db(), QStringLiteral("d"), 1);
    CountingCore master;
    CountingCore detail;
    for (CountingCore *c : {&master, &detail}) {
        c->setRemoteServer(site.server.get());
        c->setProviderName(kProvider);
    }
    master.setSQL({QStringLiteral("SELECT * FROM m")});
    detail.setSQL({QStringLiteral("SELECT * FROM d")});
    detail.setMaster(&master);
    master.Open();
    detail.Open();
    // The master is left unchanged and the edit of the detail is not posted, so the one call on
    // the master has to post, send and commit it.
    detail.EditRecord();
    detail.dataSet()->FieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("d新"));

    master.TransactSave();
    QCOMPARE(master.saveDones, 1);
    QCOMPARE(detail.saveDones, 2);  // after its own save, and once the transaction is over
    QCOMPARE(site.committedRows(QStringLiteral("d")).first(), QStringLiteral("1 C1 d新"));
}

// This main function creates a QCoreApplication without a GUI. The moc include after it is needed
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_Zt3HrCore)
#include "tst_zt3hrcore.moc"
