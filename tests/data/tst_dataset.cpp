// The dataset's states, cursor flags and moves, editing, its events (in
// order, only when assigned), the before steps a subclass hooks, error
// events, calculated fields, filtering, fields and field definitions, and
// parameters; on a client dataset over both databases.
#include "DataTestTables.h"

#include "platform/Exceptions.h"
#include "data/ClientDataSet.h"
#include "data/Field.h"
#include "data/sql/ServerDatabase.h"
#include "data/sql/SqlProvider.h"

#include <QPointer>
#include <QTest>

#include <memory>

using namespace datatest;

namespace {

// A dataset with a check of its own before edit and post, as the client
// query checks the user's rights.
class GuardedDataSet : public ClientDataSet {
public:
    bool allowEdit = true;
    bool allowPost = true;

protected:
    void DoBeforeEdit() override
    {
        if (!allowEdit)
            throw EInvalidOperation(QStringLiteral("no right to modify"));
        ClientDataSet::DoBeforeEdit();
    }
    void DoBeforePost() override
    {
        if (!allowPost)
            throw EInvalidOperation(QStringLiteral("no right to post"));
        ClientDataSet::DoBeforePost();
    }
};

struct Fixture {
    std::unique_ptr<ServerDatabase> db;
    std::unique_ptr<SqlProvider> provider;
    std::unique_ptr<GuardedDataSet> data;

    Fixture(const QString &backend, const QString &name, int rows)
        : db(testdb::openServerDatabase(backend, name)), provider(new SqlProvider(db.get())), data(new GuardedDataSet)
    {
        createItems(db.get(), rows);
        data->setObjectName(QStringLiteral("DataSet"));
        data->setProvider(provider.get());
        select(QStringLiteral("SELECT id, code, qty FROM item ORDER BY id"));
    }
    ~Fixture()
    {
        data.reset();
        provider.reset();
    }
    void select(const QString &sql) { provider->DataRequest(QVariantList{4096, 4097, sql}); }
    Field *f(const char *name) const { return data->FieldByName(QLatin1String(name)); }
    int id() const { return f("id")->asInteger(); }
};

// Every event of the dataset, appended by name.
QStringList *attachAll(DataSet &ds)
{
    auto *log = new QStringList;
    const auto note = [log](const char *name) { return [log, name](DataSet *) { log->append(QLatin1String(name)); }; };
    ds.BeforeOpen = note("BeforeOpen");
    ds.AfterOpen = note("AfterOpen");
    ds.BeforeClose = note("BeforeClose");
    ds.AfterClose = note("AfterClose");
    ds.BeforeInsert = note("BeforeInsert");
    ds.AfterInsert = note("AfterInsert");
    ds.BeforeEdit = note("BeforeEdit");
    ds.AfterEdit = note("AfterEdit");
    ds.BeforePost = note("BeforePost");
    ds.AfterPost = note("AfterPost");
    ds.BeforeCancel = note("BeforeCancel");
    ds.AfterCancel = note("AfterCancel");
    ds.BeforeDelete = note("BeforeDelete");
    ds.AfterDelete = note("AfterDelete");
    ds.BeforeScroll = note("BeforeScroll");
    ds.AfterScroll = note("AfterScroll");
    ds.OnNewRecord = note("OnNewRecord");
    return log;
}

} // namespace

class tst_DataSet : public QObject {
    Q_OBJECT
private slots:
    void bofEofFollowCursorMoves_data() { addBackends(); }
    void bofEofFollowCursorMoves();
    void emptyDataSet_data() { addBackends(); }
    void emptyDataSet();
    void editInsertDeletePlaceCursorAndNetChanges_data() { addBackends(); }
    void editInsertDeletePlaceCursorAndNetChanges();
    void refusedOperationsSayWhyAndChangeNothing_data() { addBackends(); }
    void refusedOperationsSayWhyAndChangeNothing();
    void eventsInOrder_data() { addBackends(); }
    void eventsInOrder();
    void beforeStepsOfASubclassComeFirst_data() { addBackends(); }
    void beforeStepsOfASubclassComeFirst();
    void postErrorHandlerCanRetryFailOrAbort_data() { addBackends(); }
    void postErrorHandlerCanRetryFailOrAbort();
    void calculatedFieldsFollowRecordAndRefuseWrites_data() { addBackends(); }
    void calculatedFieldsFollowRecordAndRefuseWrites();
    void filterHidesRecordsAcrossPackets_data() { addBackends(); }
    void filterHidesRecordsAcrossPackets();
    void persistentFieldsReplaceDefaultsAndMustExist_data() { addBackends(); }
    void persistentFieldsReplaceDefaultsAndMustExist();
    void paramsMatchByNameIgnoringCase();
};

void tst_DataSet::bofEofFollowCursorMoves()
{
    QFETCH(QString, backend);
    Fixture t(backend, QStringLiteral("flags"), 3);
    t.data->Open();
    QCOMPARE(t.data->State(), dsBrowse);
    QVERIFY(t.data->Bof());
    QVERIFY(!t.data->Eof());
    QCOMPARE(t.data->RecNo(), 1);
    QCOMPARE(t.data->RecordCount(), 3);
    t.data->Next();
    QVERIFY(!t.data->Bof());
    t.data->Next();
    QCOMPARE(t.id(), 3);
    QVERIFY(!t.data->Eof());  // on the last record, not past it
    t.data->Next();
    QVERIFY(t.data->Eof());
    QCOMPARE(t.id(), 3);
    t.data->Prior();
    QVERIFY(!t.data->Eof());
    QCOMPARE(t.id(), 2);
    t.data->Prior();
    QVERIFY(!t.data->Bof());  // moved onto the first
    t.data->Prior();
    QVERIFY(t.data->Bof());
    QCOMPARE(t.data->MoveBy(10), 2);
    QVERIFY(t.data->Eof());
    QCOMPARE(t.data->MoveBy(-10), -2);
    QVERIFY(t.data->Bof());
    t.data->Last();
    QVERIFY(t.data->Eof());
    QVERIFY(!t.data->Bof());
    t.data->setRecNo(2);
    QCOMPARE(t.id(), 2);
    t.data->Close();
    QCOMPARE(t.data->State(), dsInactive);
    QCOMPARE(t.data->RecordCount(), 0);
    QVERIFY(t.data->fieldCount() == 0);  // default fields go with the close
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.data->Next());
}

void tst_DataSet::emptyDataSet()
{
    QFETCH(QString, backend);
    Fixture t(backend, QStringLiteral("empty"), 0);
    t.data->Open();
    QVERIFY(t.data->Bof());
    QVERIFY(t.data->Eof());
    QVERIFY(t.data->IsEmpty());
    QCOMPARE(t.data->RecNo(), 0);
    QVERIFY(t.f("id")->isNull());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.data->Delete());
    // Edit on an empty dataset inserts.
    t.data->Edit();
    QCOMPARE(t.data->State(), dsInsert);
    QVERIFY(!t.data->IsEmpty());
    t.data->Cancel();
    QVERIFY(t.data->Bof() && t.data->Eof());
    // Deleting the last record leaves both flags set.
    t.data->Insert();
    t.f("code")->setAsString(QStringLiteral("A"));
    t.data->Post();
    QVERIFY(!t.data->Eof());
    t.data->Delete();
    QVERIFY(t.data->Bof() && t.data->Eof());
}

void tst_DataSet::editInsertDeletePlaceCursorAndNetChanges()
{
    QFETCH(QString, backend);
    Fixture t(backend, QStringLiteral("editing"), 3);
    t.data->Open();
    t.data->Next();
    t.data->Edit();
    QCOMPARE(t.data->State(), dsEdit);
    QVERIFY(!t.data->Modified());
    t.f("qty")->setValue(20);
    QVERIFY(t.data->Modified());
    QCOMPARE(t.f("qty")->OldValue().toInt(), 2);
    t.data->Cancel();
    QCOMPARE(t.f("qty")->asInteger(), 2);
    QCOMPARE(t.data->ChangeCount(), 0);

    // Insert goes before the current record, Append after the last.
    t.data->Insert();
    QCOMPARE(t.data->State(), dsInsert);
    QVERIFY(t.f("qty")->isNull());
    QVERIFY(t.f("qty")->OldValue().isNull());
    t.f("code")->setAsString(QStringLiteral("N"));
    t.data->Post();
    QCOMPARE(t.data->RecNo(), 2);
    QCOMPARE(t.f("code")->asString(), QStringLiteral("N"));
    t.data->Next();
    QCOMPARE(t.id(), 2);
    t.data->Append();
    t.f("code")->setAsString(QStringLiteral("Z"));
    t.data->Post();
    QCOMPARE(t.data->RecNo(), 5);

    // Moving while editing posts the edit.
    t.data->First();
    t.data->Edit();
    t.f("qty")->setValue(11);
    t.data->Next();
    QCOMPARE(t.data->State(), dsBrowse);
    t.data->Prior();
    QCOMPARE(t.f("qty")->asInteger(), 11);

    // Delete leaves the cursor on the next record; Delete while inserting cancels.
    t.data->First();
    t.data->Delete();
    QCOMPARE(t.f("code")->asString(), QStringLiteral("N"));
    QCOMPARE(t.data->RecordCount(), 4);
    t.data->Insert();
    t.data->Delete();
    QCOMPARE(t.data->State(), dsBrowse);
    QCOMPARE(t.data->RecordCount(), 4);
    t.data->Last();
    t.data->Delete();
    QCOMPARE(t.id(), 3);  // the last one went: the one before is current
    // Record 1 changed then deleted: one delete; N inserted; Z inserted then
    // deleted: nothing.
    QCOMPARE(t.data->ChangeCount(), 2);
}

void tst_DataSet::refusedOperationsSayWhyAndChangeNothing()
{
    QFETCH(QString, backend);
    Fixture t(backend, QStringLiteral("refused"), 2);
    t.data->Open();
    const auto message = [](const std::function<void()> &f) {
        try {
            f();
        } catch (const Exception &e) {
            return e.message();
        }
        return QString();
    };
    QCOMPARE(message([&] { t.data->Post(); }), QStringLiteral("資料集不在編輯或新增狀態"));
    QCOMPARE(message([&] { t.f("qty")->setValue(1); }), QStringLiteral("資料集不在編輯或新增狀態"));
    QCOMPARE(message([&] { t.data->FieldByName(QStringLiteral("nope")); }), QStringLiteral("找不到欄位：nope"));
    QCOMPARE(t.data->FindField(QStringLiteral("NOPE")), nullptr);
    QCOMPARE(t.data->FindField(QStringLiteral("QTY")), t.f("qty"));  // names without regard to case

    // A required field left empty keeps the record in insert state.
    t.data->Insert();
    t.f("qty")->setValue(1);
    QCOMPARE(message([&] { t.data->Post(); }), QStringLiteral("欄位「code」必須有值"));
    QCOMPARE(t.data->State(), dsInsert);
    QVERIFY_THROWS_EXCEPTION(EConvertError, t.f("qty")->setAsString(QStringLiteral("x")));
    QCOMPARE(t.f("qty")->asInteger(), 1);  // the refused value changed nothing
    t.data->Cancel();

    t.f("qty")->setReadOnly(true);
    t.data->Edit();
    QCOMPARE(message([&] { t.f("qty")->setValue(5); }), QStringLiteral("欄位「qty」不可修改"));
    t.data->Cancel();

    t.data->setReadOnly(true);
    QVERIFY(!t.data->CanModify());
    QCOMPARE(message([&] { t.data->Edit(); }), QStringLiteral("無法修改唯讀的資料集"));
    QCOMPARE(message([&] { t.data->Insert(); }), QStringLiteral("無法修改唯讀的資料集"));
    QCOMPARE(message([&] { t.data->Delete(); }), QStringLiteral("無法修改唯讀的資料集"));
    QCOMPARE(t.data->RecordCount(), 2);
}

void tst_DataSet::eventsInOrder()
{
    QFETCH(QString, backend);
    Fixture t(backend, QStringLiteral("events"), 2);
    std::unique_ptr<QStringList> log(attachAll(*t.data));
    const auto take = [&log] {
        const QStringList got = *log;
        log->clear();
        return got;
    };
    t.data->Open();
    QCOMPARE(take(), (QStringList{"BeforeOpen", "AfterOpen", "AfterScroll"}));
    t.data->Next();
    QCOMPARE(take(), (QStringList{"BeforeScroll", "AfterScroll"}));
    t.data->Edit();
    t.f("qty")->setValue(5);
    t.data->Post();
    QCOMPARE(take(), (QStringList{"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"}));
    t.data->Insert();
    t.data->Cancel();
    QCOMPARE(take(), (QStringList{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll",
                                  "BeforeCancel", "AfterCancel"}));
    t.data->Cancel();  // nothing to cancel: no events
    QCOMPARE(take(), QStringList());
    t.data->Delete();
    QCOMPARE(take(), (QStringList{"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}));
    t.data->Close();
    QCOMPARE(take(), (QStringList{"BeforeClose", "AfterClose"}));

    // A value set in OnNewRecord is a default: the record is not modified yet.
    t.data->OnNewRecord = [](DataSet *ds) { ds->FieldByName(QStringLiteral("qty"))->setValue(7); };
    t.data->Open();
    t.data->Insert();
    QCOMPARE(t.f("qty")->asInteger(), 7);
    QVERIFY(!t.data->Modified());
    t.data->First();  // CheckBrowseMode cancels an unmodified insert
    QCOMPARE(t.data->RecordCount(), 2);
    QCOMPARE(t.data->ChangeCount(), 0);
}

void tst_DataSet::beforeStepsOfASubclassComeFirst()
{
    QFETCH(QString, backend);
    Fixture t(backend, QStringLiteral("before"), 2);
    t.data->Open();
    int beforeEdit = 0, beforePost = 0;
    t.data->BeforeEdit = [&](DataSet *) { ++beforeEdit; };
    t.data->BeforePost = [&](DataSet *) { ++beforePost; };
    t.data->allowEdit = false;
    QVERIFY_THROWS_EXCEPTION(EInvalidOperation, t.data->Edit());
    QCOMPARE(beforeEdit, 0);
    QCOMPARE(t.data->State(), dsBrowse);
    t.data->allowPost = false;
    t.data->Insert();
    t.f("code")->setAsString(QStringLiteral("N"));
    QVERIFY_THROWS_EXCEPTION(EInvalidOperation, t.data->Post());
    QCOMPARE(beforePost, 0);
    QCOMPARE(t.data->State(), dsInsert);  // a refused post leaves the record as it was
    t.data->allowPost = true;
    t.data->Post();
    QCOMPARE(beforePost, 1);
}

void tst_DataSet::postErrorHandlerCanRetryFailOrAbort()
{
    QFETCH(QString, backend);
    Fixture t(backend, QStringLiteral("errors"), 1);
    t.data->Open();
    QList<DataAction> answers{daRetry, daFail};
    int calls = 0;
    t.data->OnPostError = [&](DataSet *ds, EDatabaseError &e, DataAction &action) {
        ++calls;
        QVERIFY(e.message().contains(QStringLiteral("code")));
        QCOMPARE(action, daFail);
        action = answers.takeFirst();
        if (action == daRetry)
            ds->FieldByName(QStringLiteral("code"))->setAsString(QStringLiteral("R"));
    };
    t.data->Insert();
    t.data->Post();  // retried after the handler filled the field
    QCOMPARE(calls, 1);
    QCOMPARE(t.data->State(), dsBrowse);
    t.data->Insert();
    t.f("code")->Clear();
    answers = {daFail};
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.data->Post());
    answers = {daAbort};
    QVERIFY_THROWS_EXCEPTION(EAbort, t.data->Post());
    QCOMPARE(t.data->State(), dsInsert);
    QCOMPARE(calls, 3);
}

void tst_DataSet::calculatedFieldsFollowRecordAndRefuseWrites()
{
    QFETCH(QString, backend);
    Fixture t(backend, QStringLiteral("calc"), 3);
    for (int i = 0; i < t.data->fieldDefs().count(); ++i)
        QVERIFY(t.data->fieldDefs()[i].Name.isEmpty());  // not known before the first open
    t.data->Open();
    t.data->Close();
    // Persistent fields from the definitions, and a calculated one.
    for (const char *name : {"id", "code", "qty"}) {
        Field *f = t.data->fieldDefs().Find(QLatin1String(name))->CreateField(t.data.get());
        f->setName(QStringLiteral("DataSet") + QLatin1String(name));
    }
    auto *twice = new Field(t.data.get(), ftInteger);
    twice->setFieldName(QStringLiteral("twice"));
    twice->setFieldKind(fkCalculated);
    twice->setDataSet(t.data.get());
    int calcs = 0;
    t.data->OnCalcFields = [&](DataSet *ds) {
        ++calcs;
        QCOMPARE(ds->State(), dsCalcFields);
        ds->FieldByName(QStringLiteral("twice"))->setValue(ds->FieldByName(QStringLiteral("qty"))->asInteger() * 2);
    };
    t.data->Open();
    QVERIFY(calcs > 0);
    QCOMPARE(twice->asInteger(), 2);
    t.data->Next();
    QCOMPARE(twice->asInteger(), 4);
    t.data->Edit();
    t.f("qty")->setValue(10);
    QCOMPARE(twice->asInteger(), 20);  // follows the edit
    QVERIFY(!twice->CanModify());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, twice->setValue(1));
    t.data->Post();
    QCOMPARE(twice->asInteger(), 20);
}

void tst_DataSet::filterHidesRecordsAcrossPackets()
{
    QFETCH(QString, backend);
    Fixture t(backend, QStringLiteral("filter"), 12);
    t.data->setPacketRecords(5);
    t.data->Open();
    t.data->setOnFilterRecord([](DataSet *ds, bool &accept) {
        QCOMPARE(ds->State(), dsFilter);
        accept = ds->FieldByName(QStringLiteral("qty"))->asInteger() % 2 == 1;
    });
    QCOMPARE(t.data->RecordCount(), 5);  // no filter until Filtered
    t.data->setFiltered(true);
    QCOMPARE(t.data->RecordCount(), 3);
    QCOMPARE(t.id(), 1);
    QList<int> ids;
    for (; !t.data->Eof(); t.data->Next())
        ids.append(t.id());
    QCOMPARE(ids, (QList<int>{1, 3, 5, 7, 9, 11}));  // the filter also sees later packets
    // A posted record the filter refuses leaves the cursor.
    t.data->First();
    t.data->Edit();
    t.f("qty")->setValue(2);
    t.data->Post();
    QCOMPARE(t.data->RecordCount(), 5);
    QCOMPARE(t.id(), 3);
    t.data->setFiltered(false);
    QCOMPARE(t.data->RecordCount(), 12);
}

void tst_DataSet::persistentFieldsReplaceDefaultsAndMustExist()
{
    QFETCH(QString, backend);
    Fixture t(backend, QStringLiteral("persistent"), 2);
    QObject form;
    Component formOwner(&form, nullptr);
    auto *qty = new Field(&formOwner, ftUnknown);
    qty->setName(QStringLiteral("DataSetQTY"));
    qty->setFieldName(QStringLiteral("QTY"));
    qty->setDataSet(t.data.get());
    t.data->Open();
    QCOMPARE(t.data->fieldCount(), 1);  // only the persistent field
    QCOMPARE(qty->DataType(), ftInteger);
    QCOMPARE(qty->owner(), &formOwner);
    QCOMPARE(qty->asInteger(), 1);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, qty->setDataSet(nullptr));  // not while open
    t.data->Close();
    QCOMPARE(t.data->fieldCount(), 1);  // stays with the dataset

    // A field the source does not deliver: the open fails, the dataset stays closed.
    auto *missing = new Field(&formOwner, ftString);
    missing->setFieldName(QStringLiteral("gone"));
    missing->setDataSet(t.data.get());
    try {
        t.data->Open();
        QFAIL("opened with an unknown field");
    } catch (const EDatabaseError &e) {
        QCOMPARE(e.message(), QStringLiteral("找不到欄位：gone"));
    }
    QVERIFY(!t.data->Active());
    delete missing;
    t.data->Open();
    QCOMPARE(t.data->fieldCount(), 1);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.data->fieldDefs().Find(QStringLiteral("gone")));
    // A field of a delivered column joins the open dataset at once (as the
    // core creates a master field from its definition); others are refused.
    Field *code = t.data->fieldDefs().Find(QStringLiteral("code"))->CreateField(t.data.get());
    QCOMPARE(t.data->fieldCount(), 2);
    QCOMPARE(code->DataType(), ftString);
    QCOMPARE(code->asString(), QStringLiteral("C1"));
    t.data->Next();
    QCOMPARE(code->asString(), QStringLiteral("C2"));
    auto *unknown = new Field(&formOwner, ftString);
    unknown->setFieldName(QStringLiteral("gone"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, unknown->setDataSet(t.data.get()));
    unknown->setFieldName(QStringLiteral("twice"));
    unknown->setFieldKind(fkCalculated);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, unknown->setDataSet(t.data.get()));
    QCOMPARE(t.data->fieldCount(), 2);
    delete unknown;
    t.data->Close();
    delete code;
    delete qty;
    QCOMPARE(t.data->fieldCount(), 0);
}

void tst_DataSet::paramsMatchByNameIgnoringCase()
{
    Params params;
    Param &p = params.CreateParam(ftUnknown, QStringLiteral("Code"), ptUnknown);
    QCOMPARE(p.dataType(), ftUnknown);
    QCOMPARE(p.paramType(), ptUnknown);
    QVERIFY(p.isNull());
    p.setValue(QStringLiteral("A"));
    QCOMPARE(p.dataType(), ftString);  // from the first value
    QCOMPARE(&params.ParamByName(QStringLiteral("code")), &p);
    QCOMPARE(params.FindParam(QStringLiteral("none")), nullptr);
    try {
        params.ParamByName(QStringLiteral("none"));
        QFAIL("found a parameter that is not there");
    } catch (const EDatabaseError &e) {
        QCOMPARE(e.message(), QStringLiteral("找不到參數：none"));
    }
    Params other;
    other.CreateParam(ftUnknown, QStringLiteral("CODE"), ptUnknown).setValue(QStringLiteral("B"));
    other.CreateParam(ftUnknown, QStringLiteral("extra"), ptUnknown).setValue(1);
    params.AssignValues(other);
    QCOMPARE(params.count(), 1);
    QCOMPARE(p.value().toString(), QStringLiteral("B"));
    Params copy = other;
    QCOMPARE(copy.count(), 2);
    QCOMPARE(copy[1].value().toInt(), 1);
    QVERIFY_THROWS_EXCEPTION(EListError, copy[2]);
}

QTEST_GUILESS_MAIN(tst_DataSet)
#include "tst_dataset.moc"
