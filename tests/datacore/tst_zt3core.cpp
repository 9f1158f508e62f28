// The core as a component, on a client dataset over SQLite and PostgreSQL:
// what its links hear (user, data source), master and detail bookkeeping,
// the SQL, field lists, Active with the data mode and loading, the handlers
// it keeps in its data source and dataset, renaming with its persistent
// fields, its children, the query-by-form lines and its destruction.
#include "CoreTestKit.h"

#include "platform/AppException.h"
#include "platform/StringList.h"

#include <QTest>

using namespace coretest;

namespace {

// A link that counts what it hears.
struct Listener {
    TCoreDataLink link;
    QList<TCustomUSER *> users;
    QList<DataSource *> sources;

    explicit Listener(TZCustomCore *core)
    {
        link.OnUserChange = [this](TCustomUSER *u) { users.append(u); };
        link.OnDataSourceChange = [this](DataSource *s) { sources.append(s); };
        link.SetCore(core);
    }
};

// A form with a core that owns its dataset, and no database: for what the
// core does with its fields.
struct Form : QObject, Component {
    Form() : QObject(nullptr), Component(this, nullptr) {}
};

Field *persistentField(Component *owner, TestCore &core, const QString &name, const QString &fieldName)
{
    auto *field = new Field(owner, ftString);
    field->setName(name);
    field->setFieldName(fieldName);
    field->setDataSet(core.query);
    return field;
}

QStringList fieldNames(const DataSet &ds)
{
    QStringList names;
    for (Field *f : ds.Fields())
        names.append(f->name());
    return names;
}

} // namespace

class tst_Zt3Core : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void userChangesReachTheLinks_data() { addBackends(); }
    void userChangesReachTheLinks();
    void dataSourceChangesReachTheLinks_data() { addBackends(); }
    void dataSourceChangesReachTheLinks();
    void handlersStayWithTheirDataSourceAndDataSet_data() { addBackends(); }
    void handlersStayWithTheirDataSourceAndDataSet();
    void linkRegistersOnOneCoreAtATime();
    void masterAndDetails();
    void sqlChangeClosesOnlyWhenTheTextDiffers_data() { addBackends(); }
    void sqlChangeClosesOnlyWhenTheTextDiffers();
    void fieldListsAreNormalized_data();
    void fieldListsAreNormalized();
    void dataModeFollowsTheCoresOperations_data() { addBackends(); }
    void dataModeFollowsTheCoresOperations();
    void activeReadWhileLoadingOpensInLoaded_data() { addBackends(); }
    void activeReadWhileLoadingOpensInLoaded();
    void failedOpenAtLoading_data();
    void failedOpenAtLoading();
    void renameTakesPersistentFieldsAlong();
    void childrenAreTheOwnedDataSetsFields();
    void buildQuerySQL_data();
    void buildQuerySQL();
    void corePublishesItsPropertiesInOrder();
    void designerHearsDestroyBeforeUnlinking();
};

void tst_Zt3Core::userChangesReachTheLinks()
{
    QFETCH(QString, backend);
    World w(backend, QStringLiteral("user"));
    TestCore *core = w.add(QStringLiteral("t"), 1);
    Listener a(core), b(core);
    auto user = std::make_unique<TCustomUSER>();

    core->setUSERMan(user.get());  // the role's registration, then the core
    QCOMPARE(a.users, (QList<TCustomUSER *>{user.get(), user.get()}));
    QCOMPARE(b.users.size(), 2);
    QCOMPARE(core->query->USERMan(), user.get());  // the dataset's published user follows
    QCOMPARE(user->Role()->Notifies(), QList<TUSERRoleNotify *>{core->RoleNotify()});

    core->setUSERMan(user.get());  // the same user: nothing
    QCOMPARE(a.users.size(), 2);

    user->RightsChanged();  // a change of the rights reaches the links
    QCOMPARE(a.users.size(), 3);
    QCOMPARE(b.users.size(), 3);

    core->setUSERMan(nullptr);
    QCOMPARE(a.users.size(), 4);
    QCOMPARE(a.users.last(), nullptr);
    QVERIFY(!core->query->USERMan());
    QVERIFY(user->Role()->Notifies().isEmpty());
    user->RightsChanged();
    QCOMPARE(a.users.size(), 4);

    // A user that goes away is let go of without telling the links.
    core->setUSERMan(user.get());
    QCOMPARE(a.users.size(), 6);
    user.reset();
    QVERIFY(!core->USERMan());
    QCOMPARE(a.users.size(), 6);

    // A dataset without the property takes no user, and that is no error.
    ClientDataSet plain;
    TCustomUSER other;
    core->useDataSet(&plain);
    core->setUSERMan(&other);
    QCOMPARE(core->USERMan(), &other);
    core->setUSERMan(nullptr);
    core->useDataSet(core->query);
}

void tst_Zt3Core::dataSourceChangesReachTheLinks()
{
    QFETCH(QString, backend);
    World w(backend, QStringLiteral("source"));
    TestCore *core = w.add(QStringLiteral("t"), 1);
    DataSource *internal = core->InternalDataSource();
    QCOMPARE(internal->name(), QStringLiteral("DataSource"));
    QCOMPARE(core->dataSource(), internal);
    Listener a(core), b(core);

    // An assigned data source is bound to the core's dataset.
    auto external = std::make_unique<DataSource>();
    core->setDataSource(external.get());
    QCOMPARE(core->dataSource(), external.get());
    QCOMPARE(external->dataSet(), core->query);
    QCOMPARE(external->State(), dsBrowse);
    QCOMPARE(a.sources, QList<DataSource *>{external.get()});
    QCOMPARE(b.sources.size(), 1);
    core->setDataSource(external.get());
    QCOMPARE(a.sources.size(), 1);

    // None means the internal one, rebound to the dataset.
    internal->setDataSet(nullptr);
    core->setDataSource(nullptr);
    QCOMPARE(core->dataSource(), internal);
    QCOMPARE(internal->dataSet(), core->query);
    QCOMPARE(a.sources, (QList<DataSource *>{external.get(), internal}));
    QCOMPARE(b.sources.size(), 2);

    // Setting none again still tells the links.
    core->setDataSource(nullptr);
    QCOMPARE(a.sources.size(), 3);

    // A data source that goes away gives way to the internal one.
    core->setDataSource(external.get());
    internal->setDataSet(nullptr);
    external.reset();
    QCOMPARE(core->dataSource(), internal);
    QCOMPARE(internal->dataSet(), core->query);
    QCOMPARE(a.sources.size(), 5);
    QCOMPARE(a.sources.last(), internal);
}

void tst_Zt3Core::handlersStayWithTheirDataSourceAndDataSet()
{
    QFETCH(QString, backend);
    World w(backend, QStringLiteral("handlers"));
    TestCore *core = w.add(QStringLiteral("t"), 3);
    core->Close();

    int opened = 0, stateChanges = 0;
    QVERIFY(core->setProperty("AfterOpen", QVariant::fromValue(DataSet::NotifyEvent([&](DataSet *) { ++opened; }))));
    core->setOnStateChange([&](DataSource *) { ++stateChanges; });
    QVERIFY(core->query->AfterOpen);
    QVERIFY(core->InternalDataSource()->OnStateChange);
    core->Open();
    QCOMPARE(opened, 1);
    QCOMPARE(stateChanges, 1);

    auto external = std::make_unique<DataSource>();
    core->setDataSource(external.get());
    QVERIFY(!core->OnStateChange());           // the current data source has none
    QVERIFY(core->InternalDataSource()->OnStateChange);  // the handler stayed where it was put

    // OnFilterRecord goes through the dataset's setter, which refilters.
    core->query->setFiltered(true);
    QCOMPARE(core->query->RecordCount(), 3);
    core->setOnFilterRecord([](DataSet *ds, bool &accept) { accept = ds->FieldByName(QStringLiteral("id"))->asInteger() != 2; });
    QCOMPARE(core->query->RecordCount(), 2);
    QVERIFY(core->OnFilterRecord());

    // A core without a dataset has nowhere to keep a dataset handler.
    TZCustomCore bare;
    QVERIFY(!bare.BeforeOpen());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, bare.setBeforeOpen([](DataSet *) {}));
}

void tst_Zt3Core::linkRegistersOnOneCoreAtATime()
{
    TZCustomCore a, b;
    TCoreDataLink one, two;
    one.SetCore(&a);
    one.SetCore(&a);
    a.AddDataLink(&one);
    two.SetCore(&a);
    QCOMPARE(a.DataLinks(), (QList<TCoreDataLink *>{&one, &two}));
    QCOMPARE(one.Core(), &a);

    one.SetCore(&b);  // moves
    QCOMPARE(a.DataLinks(), QList<TCoreDataLink *>{&two});
    QCOMPARE(b.DataLinks(), QList<TCoreDataLink *>{&one});
    b.AddDataLink(&two);  // a link is on one core at a time
    QCOMPARE(a.DataLinks(), QList<TCoreDataLink *>());
    QCOMPARE(two.Core(), &b);
    a.AddDataLink(nullptr);
    a.RemoveDataLink(nullptr);
    QVERIFY(a.DataLinks().isEmpty());

    {
        TCoreDataLink gone;
        gone.SetCore(&b);
        QCOMPARE(b.DataLinks().size(), 3);
    }
    QCOMPARE(b.DataLinks(), (QList<TCoreDataLink *>{&one, &two}));

    // A destroyed core leaves its links without a core.
    TCoreDataLink orphan;
    {
        TZCustomCore brief;
        orphan.SetCore(&brief);
    }
    QVERIFY(!orphan.Core());

    // Links hear the codes of NotifyLinks in registration order.
    QList<int> heard;
    one.OnCoreNotify = [&](TCoreDataLink *sender, int code) { heard << (sender == &one ? 10 : 20) + code; };
    two.OnCoreNotify = one.OnCoreNotify;
    b.NotifyLinks(2);
    QCOMPARE(heard, (QList<int>{12, 22}));
}

void tst_Zt3Core::masterAndDetails()
{
    auto master = std::make_unique<TZCustomCore>();
    auto detail = std::make_unique<TZCustomCore>();
    TZCustomCore second, grandchild;
    master->setName(QStringLiteral("M"));
    detail->setName(QStringLiteral("D"));
    grandchild.setName(QStringLiteral("G"));

    detail->setMaster(detail.get());  // itself: nothing
    QVERIFY(!detail->Master());
    detail->setMaster(master.get());
    detail->setMaster(master.get());
    master->AddDetail(detail.get());  // duplicates are ignored
    master->AddDetail(nullptr);
    second.setMaster(master.get());
    QCOMPARE(master->Details(), (QList<TZCustomCore *>{detail.get(), &second}));

    // A master that is already a detail (at any depth) would never let a flow end.
    grandchild.setMaster(detail.get());
    QVERIFY_THROWS_EXCEPTION(EInvalidOperation, master->setMaster(&grandchild));
    QVERIFY(!master->Master());
    QCOMPARE(grandchild.Details(), QList<TZCustomCore *>());

    // Changing masters moves the detail.
    second.setMaster(detail.get());
    QCOMPARE(master->Details(), QList<TZCustomCore *>{detail.get()});
    QCOMPARE(detail->Details(), (QList<TZCustomCore *>{&grandchild, &second}));

    // A destroyed detail leaves its master; a destroyed master its details.
    detail.reset();
    QVERIFY(master->Details().isEmpty());
    QVERIFY(!grandchild.Master());
    QVERIFY(!second.Master());
    second.setMaster(master.get());
    master.reset();
    QVERIFY(!second.Master());
}

void tst_Zt3Core::sqlChangeClosesOnlyWhenTheTextDiffers()
{
    QFETCH(QString, backend);
    World w(backend, QStringLiteral("sql"));
    TestCore *core = w.add(QStringLiteral("t"), 2);
    const int changes = core->sqlChanges;
    core->EditRecord();
    core->CancelRecord();

    core->setSQL({QStringLiteral("SELECT * FROM t ORDER BY id")});
    QVERIFY(core->Active());
    QCOMPARE(core->sqlChanges, changes);

    // Another text: the dataset is closed, the lines replaced at once.
    core->setSQL({QStringLiteral("SELECT * FROM t"), QStringLiteral("WHERE id = 2")});
    QVERIFY(!core->Active());
    QCOMPARE(core->sqlChanges, changes + 1);
    QCOMPARE(core->DataMode(), cmBrowse);  // the SQL setter leaves the mode alone
    QCOMPARE(core->SQL()->strings(), (QStringList{QStringLiteral("SELECT * FROM t"), QStringLiteral("WHERE id = 2")}));
    core->Open();
    QCOMPARE(core->query->RecordCount(), 1);
    QCOMPARE(core->f("id")->asInteger(), 2);

    // The same whole text in other lines is the same SQL.
    core->setSQL({QStringLiteral("SELECT * FROM t\r\nWHERE id = 2")});
    QVERIFY(core->Active());
    QCOMPARE(core->sqlChanges, changes + 1);
}

void tst_Zt3Core::fieldListsAreNormalized_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("stored");
    QTest::newRow("empty names dropped") << "A;;B;" << "A;B";
    QTest::newRow("leading separator") << ";NO;KIND" << "NO;KIND";
    QTest::newRow("separators only") << ";;;" << "";
    QTest::newRow("unchanged") << "NO;KIND" << "NO;KIND";
    QTest::newRow("blanks kept") << "NO; KIND ;" << "NO; KIND ";
    QTest::newRow("Chinese names") << "編號;;種類" << "編號;種類";
}

void tst_Zt3Core::fieldListsAreNormalized()
{
    QFETCH(QString, written);
    QFETCH(QString, stored);
    TZCustomCore core;
    core.setMasterFields(written);
    core.setLinkFields(written);
    QCOMPARE(core.MasterFields(), stored);
    QCOMPARE(core.LinkFields(), stored);
}

void tst_Zt3Core::dataModeFollowsTheCoresOperations()
{
    QFETCH(QString, backend);
    World w(backend, QStringLiteral("mode"));
    TestCore *core = w.add(QStringLiteral("t"), 3);
    QCOMPARE(core->DataMode(), cmBrowse);

    core->EditRecord();
    QCOMPARE(core->DataMode(), cmEdit);
    core->setActive(true);  // already open: nothing changes, the mode neither
    QCOMPARE(core->DataMode(), cmEdit);
    core->PostRecord();
    QCOMPARE(core->DataMode(), cmBrowse);
    core->InsertRecord();
    QCOMPARE(core->DataMode(), cmInsert);
    core->CancelRecord();
    QCOMPARE(core->DataMode(), cmBrowse);

    // A step the dataset refuses leaves the mode as it was.
    core->InsertRecord();
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, core->PostRecord());  // code is required
    QCOMPARE(core->DataMode(), cmInsert);
    core->CancelRecord();

    QList<int> begun, ended;
    TCoreDataLink link;
    link.OnQueryBegin = [&](TCoreDataLink *s) { begun << (s == &link); };
    link.OnQueryEnd = [&](TCoreDataLink *s) { ended << (s == &link); };
    link.SetCore(core);
    core->BeginQuery();
    QCOMPARE(core->DataMode(), cmQuery);
    core->EndQuery();
    QCOMPARE(core->DataMode(), cmBrowse);
    QCOMPARE(begun, QList<int>{1});
    QCOMPARE(ended, QList<int>{1});

    core->DeleteRecord();
    QCOMPARE(core->query->RecordCount(), 2);
    core->EditRecord();
    core->DeleteAllRecords();
    QCOMPARE(core->DataMode(), cmBrowse);
    QVERIFY(core->query->IsEmpty());
    QVERIFY(core->Bof() && core->Eof());

    core->Close();
    QCOMPARE(core->DataMode(), cmInactive);
    QCOMPARE(core->State(), dsInactive);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, core->EditRecord());
    QCOMPARE(core->DataMode(), cmInactive);
}

void tst_Zt3Core::activeReadWhileLoadingOpensInLoaded()
{
    QFETCH(QString, backend);
    World w(backend, QStringLiteral("loading"));
    TestCore *core = w.add(QStringLiteral("t"), 2);
    core->Close();

    core->beginLoading();
    core->setActive(true);
    QVERIFY(core->StreamedActive());
    QVERIFY(!core->Active());
    QCOMPARE(core->DataMode(), cmInactive);
    core->finishLoading();
    QVERIFY(core->Active());
    QCOMPARE(core->DataMode(), cmBrowse);
    QCOMPARE(core->query->RecordCount(), 2);
}

void tst_Zt3Core::failedOpenAtLoading_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("designing");
    for (const QString &b : testdb::backends()) {
        QTest::addRow("%s run time", qPrintable(b)) << b << false;
        QTest::addRow("%s design mode", qPrintable(b)) << b << true;
    }
}

void tst_Zt3Core::failedOpenAtLoading()
{
    QFETCH(QString, backend);
    QFETCH(bool, designing);
    World w(backend, QStringLiteral("loadfail"));
    TestCore *core = w.add(QStringLiteral("t"), 1);
    core->setSQL({QStringLiteral("SELECT * FROM missing_table")});
    QStringList shown;
    appexception::setDefaultShower([&](const std::exception &e) { shown << appexception::messageOf(e); });
    core->setDesigning(designing);

    core->beginLoading();
    core->setActive(true);
    bool raised = false;
    try {
        core->finishLoading();
    } catch (const EDatabaseError &) {
        raised = true;
    }
    appexception::setDefaultShower(nullptr);
    // In design mode the error is shown and loading goes on; at run time it
    // reaches the caller of the load.
    QCOMPARE(raised, !designing);
    QCOMPARE(shown.size(), designing ? 1 : 0);
    QVERIFY(!core->Active());
    QVERIFY(!core->isLoading());
}

void tst_Zt3Core::renameTakesPersistentFieldsAlong()
{
    Form form;
    TestCore core(&form, QStringLiteral("CoreA"), nullptr, nullptr);
    persistentField(&form, core, QStringLiteral("CoreAName"), QStringLiteral("NAME"));
    persistentField(&form, core, QStringLiteral("Other"), QStringLiteral("OTHER"));
    persistentField(&form, core, QStringLiteral("CoreA"), QStringLiteral("X"));
    persistentField(&form, core, QStringLiteral("COREAcode"), QStringLiteral("CODE"));  // prefix without regard to case
    persistentField(&form, core, QStringLiteral("CoreAId"), QStringLiteral("ID"));
    auto *taken = new Field(&form);  // another component of the form already has the new name
    taken->setName(QStringLiteral("CoreBId"));
    auto *foreign = new Field(core.query);  // not the form's: left alone
    foreign->setName(QStringLiteral("CoreAKey"));
    foreign->setFieldName(QStringLiteral("KEY"));
    foreign->setDataSet(core.query);

    // At run time a rename touches no field.
    core.setName(QStringLiteral("CoreX"));
    core.setName(QStringLiteral("CoreA"));
    QCOMPARE(fieldNames(*core.query).first(), QStringLiteral("CoreAName"));

    form.setDesigning(true);
    core.setName(QStringLiteral("CoreB"));
    QCOMPARE(fieldNames(*core.query),
             (QStringList{QStringLiteral("CoreBName"), QStringLiteral("Other"), QStringLiteral("CoreA"),
                          QStringLiteral("CoreBcode"), QStringLiteral("CoreAId"), QStringLiteral("CoreAKey")}));
    QCOMPARE(core.query->FieldByName(QStringLiteral("NAME"))->name(), QStringLiteral("CoreBName"));

    // Naming a core for the first time renames nothing.
    TestCore unnamed(&form, QString(), nullptr, nullptr);
    unnamed.setDesigning(true);
    unnamed.setName(QString());
    persistentField(&form, unnamed, QStringLiteral("Name2"), QStringLiteral("NAME"));
    unnamed.setName(QStringLiteral("CoreC"));
    QCOMPARE(fieldNames(*unnamed.query), QStringList{QStringLiteral("Name2")});
}

void tst_Zt3Core::childrenAreTheOwnedDataSetsFields()
{
    Form form, other;
    TestCore core(&form, QStringLiteral("Core"), nullptr, nullptr);
    Field *mine = persistentField(&form, core, QStringLiteral("CoreName"), QStringLiteral("NAME"));
    persistentField(&other, core, QStringLiteral("CoreCode"), QStringLiteral("CODE"));

    QList<Component *> children;
    const auto collect = [&](Component *c) { children.append(c); };
    core.GetChildren(collect, &form);
    QCOMPARE(children, QList<Component *>{mine});
    QCOMPARE(core.GetChildParent(), static_cast<Component *>(core.query));

    // A dataset that is not the core's own has no children written with it.
    ClientDataSet outside;
    core.useDataSet(&outside);
    children.clear();
    core.GetChildren(collect, &form);
    QVERIFY(children.isEmpty());
    QCOMPARE(core.GetChildParent(), static_cast<Component *>(&core));
}

void tst_Zt3Core::buildQuerySQL_data()
{
    QTest::addColumn<QStringList>("sql");
    QTest::addColumn<QStringList>("pieces");  // what each link gives
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("no WHERE, no links")
        << QStringList{"SELECT * FROM D"} << QStringList() << QStringList{"SELECT * FROM D\r\n WHERE 1=1"};
    QTest::newRow("cut at WHERE, ordering dropped")
        << QStringList{"SELECT * FROM D", "WHERE A = 1", "ORDER BY A"} << QStringList()
        << QStringList{"SELECT * FROM D\r\n WHERE 1=1"};
    QTest::newRow("lower case where") << QStringList{"select * from d where a = 1"} << QStringList()
                                      << QStringList{"select * from d  WHERE 1=1"};
    QTest::newRow("inside a column name") << QStringList{"SELECT NOWHERE FROM D"} << QStringList()
                                          << QStringList{"SELECT NO WHERE 1=1"};
    QTest::newRow("one line per condition, empty ones skipped")
        << QStringList{"SELECT * FROM D"} << QStringList{" AND A = 1", "", " OR B LIKE 'x%'"}
        << QStringList{"SELECT * FROM D\r\n WHERE 1=1", " AND A = 1", " OR B LIKE 'x%'"};
}

void tst_Zt3Core::buildQuerySQL()
{
    QFETCH(QStringList, sql);
    QFETCH(QStringList, pieces);
    QFETCH(QStringList, expected);
    TZCustomCore core;
    core.setSQL(sql);
    std::vector<std::unique_ptr<TCoreDataLink>> links;
    for (const QString &piece : pieces) {
        links.push_back(std::make_unique<TCoreDataLink>());
        links.back()->OnGetQuerySQL = [piece](TCoreDataLink *, QString &text) {
            QVERIFY(text.isEmpty());
            text = piece;
        };
        links.back()->SetCore(&core);
    }
    links.push_back(std::make_unique<TCoreDataLink>());  // a link without a handler adds nothing
    links.back()->SetCore(&core);
    StringList list;
    list.append(QStringLiteral("old line"));
    core.BuildQuerySQL(list);
    QCOMPARE(list.strings(), expected);
    QCOMPARE(core.SQL()->strings(), sql);  // the core is not changed
}

void tst_Zt3Core::corePublishesItsPropertiesInOrder()
{
    const QMetaObject &meta = TZCustomCore::staticMetaObject;
    QStringList names;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        names.append(QString::fromLatin1(meta.property(i).name()));
    const QStringList expected = {
        "USERMan", "OnSelectRecord", "OnResyncLink",
        "OnBeforeSave", "OnAfterSave", "OnBeforeDelete", "OnAfterDelete", "OnBeforeCancel", "OnAfterCancel",
        "OnBeforeTransactSave", "OnAfterTransactSave", "OnDoneTransactSave",
        "OnBeforeTransactDelete", "OnAfterTransactDelete", "OnDoneTransactDelete",
        "OnBeforeTransactCancel", "OnAfterTransactCancel", "OnDoneTransactCancel",
        "OnStateChange", "OnDataChange", "OnUpdateData",
        "BeforeOpen", "AfterOpen", "BeforeClose", "AfterClose", "BeforeInsert", "AfterInsert",
        "BeforeEdit", "AfterEdit", "BeforePost", "AfterPost", "BeforeCancel", "AfterCancel",
        "BeforeDelete", "AfterDelete", "BeforeScroll", "AfterScroll", "OnCalcFields",
        "OnDeleteError", "OnEditError", "OnFilterRecord", "OnNewRecord", "OnPostError"};
    QCOMPARE(names, expected);

    // OnSelectRecord is a setting: kept, never fired.
    TZCustomCore core;
    int fired = 0;
    core.setOnSelectRecord([&](QObject *, QString &) { ++fired; });
    QVERIFY(core.OnSelectRecord());
    QCOMPARE(fired, 0);
}

void tst_Zt3Core::designerHearsDestroyBeforeUnlinking()
{
    auto core = std::make_unique<TZCustomCore>();
    TCoreDataLink link;
    link.SetCore(core.get());
    TZCustomCore master;
    core->setMaster(&master);
    TCustomUSER user;
    core->setUSERMan(&user);

    // The designer goes first: the core is whole when its OnDestroy fires.
    bool linkedWhenTold = false;
    TZCustomCore *told = nullptr;
    core->Designer()->OnDestroy = [&](TZCustomCore *c) {
        told = c;
        linkedWhenTold = link.Core() == c && c->InternalDataSource();
    };
    TZCustomCore *const raw = core.get();
    core.reset();
    QCOMPARE(told, raw);
    QVERIFY(linkedWhenTold);
    QVERIFY(!link.Core());
    QVERIFY(master.Details().isEmpty());
    QVERIFY(user.Role()->Notifies().isEmpty());
}

QTEST_GUILESS_MAIN(tst_Zt3Core)
#include "tst_zt3core.moc"
