// The navigator bound to a real remote core on SQLite and PostgreSQL:
// every action on the core and what reaches the database, the buttons as a
// table of dataset states (reached without a click, so the data link's
// notifications are what refresh them), the buttons after enter query,
// the core link following the core's data source and user rights, the
// removal of a bound core or data source, and paging through a partly
// fetched result.
#include "RemoteTestKit.h"

#include "navigator/NavigatorLogic.h"

#include <QTest>

using namespace rtest;
using IdList = QList<int>;

namespace {

const QString kSelect = QStringLiteral("SELECT * FROM item ORDER BY id");
// For query by form, which puts its conditions after the text: the order
// comes in the navigator's last line.
const QString kQuerySelect = QStringLiteral("SELECT * FROM item");
void orderById(NavigatorLogic &nav)
{
    nav.OnQueryParam = [](QObject *, QString &param) { param = QStringLiteral("ORDER BY id"); };
}

// The user's answers to the navigator's questions, first to last; an
// exhausted list answers OK or Yes. Keeps the texts asked.
struct User : testsupport::ScriptedUser {
    User() : ScriptedUser(EveryBox) {}
};

IdList enabledIds(const NavigatorLogic &nav)
{
    IdList ids;
    for (int id = 0; id < NavButtonCount; ++id)
        if (nav.button(TButtonID(id)).enabled)
            ids << id;
    return ids;
}

IdList shownIds(const NavigatorLogic &nav)
{
    IdList ids;
    for (int id = 0; id < NavButtonCount; ++id)
        if (nav.isShown(TButtonID(id)))
            ids << id;
    return ids;
}

// A database with the table item (ids 1 to `rows`) and a core on it,
// open, with the navigator bound to it.
struct Desk {
    Site site;
    std::unique_ptr<TZrCore> core;
    NavigatorLogic nav;
    TCoreDataLink watcher;  // another link on the core: its notifications
    QList<int> codes;

    Desk(const QString &backend, const QString &name, int rows = 3, int packet = 5, const QString &sql = kSelect)
        : site(backend, name)
    {
        coretest::createTable(site.db(), QStringLiteral("item"), rows);
        core = makeCore(QStringLiteral("Core"), site.server.get(), sql);
        core->setPacketRecords(packet);
        watcher.OnCoreNotify = [this](TCoreDataLink *, int code) { codes << code; };
        watcher.SetCore(core.get());
        core->Open();
        nav.bindCore(core.get());
    }
    TZrQuery *q() const { return core->dataSet(); }
    Field *f(const char *name) const { return q()->FieldByName(QLatin1String(name)); }
    QStringList committed() const { return site.committedRows(QStringLiteral("item")); }
    // Clicks First, then Next up to the record `id` (inserted records sit
    // where they were inserted).
    void goTo(int id)
    {
        nav.ClickButton(tbbFirst);
        while (f("id")->asInteger() != id && !q()->Eof())
            nav.ClickButton(tbbNext);
        QCOMPARE(f("id")->asInteger(), id);
    }
};

} // namespace

class TestNavCore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clickedActionsWorkThroughTheCore_data() { addBackends(); }
    void clickedActionsWorkThroughTheCore();
    void sameQueryFetchesAfresh_data() { addBackends(); }
    void sameQueryFetchesAfresh();
    void buttonStatesFollowTheDataSetState_data();
    void buttonStatesFollowTheDataSetState();
    void buttonsAfterEnterQuery_data() { addBackends(); }
    void buttonsAfterEnterQuery();
    void rightsHideButtons_data() { addBackends(); }
    void rightsHideButtons();
    void coreLinkAndRemoval_data() { addBackends(); }
    void coreLinkAndRemoval();
    void fetchNextPacketKeepsTheCursor_data() { addBackends(); }
    void fetchNextPacketKeepsTheCursor();
    void detailSavesAndDeletesWithoutTransaction_data() { addBackends(); }
    void detailSavesAndDeletesWithoutTransaction();
};

void TestNavCore::clickedActionsWorkThroughTheCore()
{
    QFETCH(QString, backend);
    Desk d(backend, QStringLiteral("nav_actions"));
    User user;
    QStringList after;
    d.nav.AfterActive = [&](QObject *, TButtonID id) { after << QString::number(id); };

    // The four moves.
    d.nav.ClickButton(tbbLast);
    QCOMPARE(d.q()->RecNo(), 3);
    d.nav.ClickButton(tbbFirst);
    QCOMPARE(d.q()->RecNo(), 1);
    d.nav.ClickButton(tbbNext);
    QCOMPARE(d.q()->RecNo(), 2);
    d.nav.ClickButton(tbbPrior);
    QCOMPARE(d.q()->RecNo(), 1);
    QCOMPARE(d.nav.DBMode(), dmBrowse);

    // Add, type, OK: the row is committed; the links hear 2 then 1.
    d.nav.ClickButton(tbbAdd);
    QCOMPARE(d.q()->State(), dsInsert);
    QCOMPARE(d.nav.DBMode(), dmAdd);
    d.f("id")->setAsInteger(4);
    d.f("code")->setAsString(QStringLiteral("C4"));
    d.f("name")->setAsString(QStringLiteral("新品"));
    d.nav.ClickButton(tbbOK);
    QCOMPARE(d.nav.DBMode(), dmBrowse);
    QCOMPARE(d.codes, (QList<int>{2, 1}));
    QVERIFY(!d.core->HasChanges());
    QVERIFY(d.committed().contains(QStringLiteral("4 C4 新品")));

    // Modify, OK.
    d.goTo(2);
    d.nav.ClickButton(tbbModify);
    QCOMPARE(d.q()->State(), dsEdit);
    QCOMPARE(d.nav.DBMode(), dmModify);
    d.f("name")->setAsString(QStringLiteral("改過"));
    d.nav.ClickButton(tbbOK);
    QVERIFY(d.committed().contains(QStringLiteral("2 C2 改過")));

    // Cancel of a changed record: No keeps the change, Yes drops it.
    d.nav.ClickButton(tbbModify);
    d.f("name")->setAsString(QStringLiteral("不要"));
    user.answers = {false};
    d.nav.ClickButton(tbbCancel);
    QCOMPARE(user.texts().last(), QStringLiteral("資料尚未存檔,是否確定取消?"));
    QCOMPARE(d.q()->State(), dsEdit);
    QCOMPARE(d.f("name")->asString(), QStringLiteral("不要"));
    QCOMPARE(d.nav.DBMode(), dmModify);
    d.nav.ClickButton(tbbCancel);
    QCOMPARE(d.q()->State(), dsBrowse);
    QCOMPARE(d.f("name")->asString(), QStringLiteral("改過"));
    QCOMPARE(d.nav.DBMode(), dmBrowse);
    QVERIFY(!d.core->HasChanges());

    // Delete: Cancel keeps the row (and the refresh ends dmDelete), OK deletes it.
    const int asked = int(user.texts().size());
    user.answers = {false};
    d.nav.ClickButton(tbbDelete);
    QCOMPARE(user.texts().size(), asked + 1);
    QCOMPARE(user.texts().last(), QStringLiteral("你確定要刪除資料?"));
    QCOMPARE(d.nav.DBMode(), dmBrowse);
    QVERIFY(d.committed().contains(QStringLiteral("2 C2 改過")));
    d.nav.ClickButton(tbbDelete);
    QVERIFY(!d.committed().join(' ').contains(QStringLiteral("C2")));
    QCOMPARE(d.nav.DBMode(), dmBrowse);

    // Copy record: the new record has every value, the key included; a
    // new key and OK make it a row.
    d.goTo(1);
    d.nav.ClickButton(tbbCopyRecord);
    QCOMPARE(d.q()->State(), dsInsert);
    QCOMPARE(d.nav.DBMode(), dmAdd);
    QCOMPARE(d.f("id")->asInteger(), 1);
    QCOMPARE(d.f("code")->asString(), QStringLiteral("C1"));
    QCOMPARE(d.f("name")->asString(), QStringLiteral("item1"));
    d.f("id")->setAsInteger(10);
    d.f("code")->setAsString(QStringLiteral("C10"));
    d.nav.ClickButton(tbbOK);

    // While a record is being edited copy record is off: the click does nothing.
    d.nav.ClickButton(tbbModify);
    QVERIFY(!d.nav.button(tbbCopyRecord).enabled);
    d.nav.ClickButton(tbbCopyRecord);
    QCOMPARE(d.q()->State(), dsEdit);
    d.nav.ClickButton(tbbCancel);

    d.nav.ClickButton(tbbHelp);
    QCOMPARE(d.committed(), (QStringList{"1 C1 item1", "3 C3 item3", "4 C4 新品", "10 C10 item1"}));
    // Every action that ran to its end, and help (goTo's moves left out).
    after.removeAll(QStringLiteral("10"));
    after.removeAll(QStringLiteral("9"));
    QCOMPARE(after.join(','), QStringLiteral("11,8,1,5,2,5,2,12,3,4,5,2,12,0"));
}

void TestNavCore::sameQueryFetchesAfresh()
{
    QFETCH(QString, backend);
    Desk d(backend, QStringLiteral("nav_requery"), 3, 5, kQuerySelect);
    orderById(d.nav);
    for (int round = 0; round < 2; ++round) {
        d.nav.ClickButton(tbbEnterQuery);
        QCOMPARE(d.nav.DBMode(), dmQuery);
        d.nav.ClickButton(tbbExecQuery);
        QCOMPARE(d.nav.DBMode(), dmBrowse);
        QCOMPARE(d.core->SQL()->strings().size(), 2);
        QCOMPARE(d.core->SQL()->strings().last(), QStringLiteral("ORDER BY id"));
        if (round == 0) {
            QCOMPARE(ids(d.q()), (IdList{1, 2, 3}));
            // Another desk adds a row; the same query again must see it.
            coretest::exec(d.site.db(), QStringLiteral("INSERT INTO item (id, code, name) VALUES (7, 'C7', 'x')"));
        }
    }
    QCOMPARE(ids(d.q()), (IdList{1, 2, 3, 7}));
}

void TestNavCore::buttonStatesFollowTheDataSetState_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<IdList>("enabled");
    QTest::addColumn<int>("mode");

    // Help is never touched by the refresh: it stays enabled.
    const QList<std::tuple<const char *, IdList, int>> rows = {
        {"closed", {tbbHelp, tbbClose}, dmBrowse},
        {"empty", {tbbHelp, tbbAdd, tbbEnterQuery, tbbClose}, dmBrowse},
        {"first",
         {tbbHelp, tbbAdd, tbbModify, tbbDelete, tbbCopyRecord, tbbEnterQuery, tbbNext, tbbLast, tbbClose},
         dmBrowse},
        {"middle",
         {tbbHelp, tbbAdd, tbbModify, tbbDelete, tbbCopyRecord, tbbEnterQuery, tbbPrior, tbbNext, tbbFirst, tbbLast,
          tbbClose},
         dmBrowse},
        {"last",
         {tbbHelp, tbbAdd, tbbModify, tbbDelete, tbbCopyRecord, tbbEnterQuery, tbbPrior, tbbFirst, tbbClose},
         dmBrowse},
        {"edit", {tbbHelp, tbbOK, tbbCancel}, dmModify},
        {"insert", {tbbHelp, tbbOK, tbbCancel}, dmAdd},
        {"pending",
         {tbbHelp, tbbAdd, tbbModify, tbbDelete, tbbCopyRecord, tbbOK, tbbEnterQuery, tbbPrior, tbbNext, tbbFirst,
          tbbLast, tbbCancel, tbbClose},
         dmBrowse},
        {"read-only", {tbbHelp, tbbNext, tbbLast, tbbClose}, dmBrowse},
    };
    for (const QString &b : testdb::backends())
        for (const auto &[setup, enabled, mode] : rows)
            QTest::addRow("%s %s", qPrintable(b), setup) << b << QString::fromLatin1(setup) << enabled << mode;
}

// Each state is reached through the core and its dataset, never a click.
void TestNavCore::buttonStatesFollowTheDataSetState()
{
    QFETCH(QString, backend);
    QFETCH(QString, setup);
    QFETCH(IdList, enabled);
    QFETCH(int, mode);
    Desk d(backend, QStringLiteral("nav_states"));
    if (setup == "closed") {
        d.core->Close();
    } else if (setup == "empty") {
        d.core->setSQL({QStringLiteral("SELECT * FROM item WHERE id < 0")});
        d.core->Open();
    } else if (setup == "middle") {
        d.core->Next();
    } else if (setup == "last") {
        d.core->Last();
    } else if (setup == "edit") {
        d.core->Next();
        d.core->EditRecord();
    } else if (setup == "insert") {
        d.core->InsertRecord();
    } else if (setup == "pending") {
        d.core->Next();
        d.core->EditRecord();
        d.f("name")->setAsString(QStringLiteral("未送出"));
        d.core->PostRecord();
        QVERIFY(d.core->HasChanges());
    } else if (setup == "read-only") {
        d.core->Close();
        d.q()->setReadOnly(true);
        d.core->Open();
    }
    QCOMPARE(enabledIds(d.nav), enabled);
    QCOMPARE(int(d.nav.DBMode()), mode);
}

void TestNavCore::buttonsAfterEnterQuery()
{
    QFETCH(QString, backend);
    Desk d(backend, QStringLiteral("nav_enterquery"), 3, 5, kQuerySelect);
    orderById(d.nav);
    d.nav.ClickButton(tbbNext);
    d.nav.ClickButton(tbbEnterQuery);
    // The template keeps the dataset in insert state.
    QCOMPARE(enabledIds(d.nav), (IdList{tbbHelp, tbbExecQuery, tbbCancel}));
    QCOMPARE(d.nav.DBMode(), dmQuery);

    // Cancel leaves query mode and drops the template.
    d.nav.ClickButton(tbbCancel);
    QCOMPARE(d.q()->State(), dsBrowse);
    QCOMPARE(d.core->DataMode(), cmBrowse);
    QCOMPARE(d.nav.DBMode(), dmBrowse);
    QVERIFY(d.nav.button(tbbEnterQuery).enabled);
    QVERIFY(!d.nav.button(tbbExecQuery).enabled);
    QVERIFY(!d.nav.button(tbbOK).enabled);

    d.nav.ClickButton(tbbEnterQuery);
    d.nav.ClickButton(tbbExecQuery);
    QCOMPARE(ids(d.q()), (IdList{1, 2, 3}));
    d.q()->First();
    QCOMPARE(enabledIds(d.nav), (IdList{tbbHelp, tbbAdd, tbbModify, tbbDelete, tbbCopyRecord, tbbEnterQuery, tbbNext,
                                        tbbLast, tbbClose}));
}

void TestNavCore::rightsHideButtons()
{
    QFETCH(QString, backend);
    Desk d(backend, QStringLiteral("nav_rights"));
    TCustomUSER user;
    user.Role()->setRights(TUserRights(urDelete | urQuery));
    d.core->setUSERMan(&user);  // reaches the bound navigator through its core link
    QCOMPARE(shownIds(d.nav),
             (IdList{tbbDelete, tbbPrior, tbbNext, tbbFirst, tbbLast, tbbCancel, tbbClose}));

    // A later change of the rights reaches it too; removed buttons stay removed.
    user.Role()->setRights(TUserRights(urQuery));
    user.RightsChanged();
    QCOMPARE(shownIds(d.nav), (IdList{tbbPrior, tbbNext, tbbFirst, tbbLast, tbbCancel, tbbClose}));
    user.Role()->setRights(AllUserRights);
    user.RightsChanged();
    QCOMPARE(shownIds(d.nav), (IdList{tbbPrior, tbbNext, tbbFirst, tbbLast, tbbCancel, tbbClose}));

    // A navigator bound later reads the rights at once.
    user.Role()->setRights(TUserRights(urAdd | urModify | urDelete));
    NavigatorLogic other;
    other.bindCore(d.core.get());
    QCOMPARE(shownIds(other), (IdList{tbbAdd, tbbModify, tbbDelete, tbbOK, tbbPrior, tbbNext, tbbFirst, tbbLast,
                                      tbbCancel, tbbClose}));
    d.core->setUSERMan(nullptr);
}

void TestNavCore::coreLinkAndRemoval()
{
    QFETCH(QString, backend);
    Desk d(backend, QStringLiteral("nav_links"));
    QCOMPARE(d.nav.boundDataSource(), d.core->dataSource());

    // The core's data source changes: the navigator follows it.
    auto other = std::make_unique<DataSource>();
    d.core->setDataSource(other.get());
    QCOMPARE(d.nav.boundDataSource(), other.get());
    d.core->Next();
    QVERIFY(d.nav.button(tbbFirst).enabled);  // the new source's notifications arrive

    // It is destroyed: the core falls back to its own, and so does the navigator.
    other.reset();
    QCOMPARE(d.nav.boundDataSource(), d.core->InternalDataSource());
    d.core->First();
    QVERIFY(!d.nav.button(tbbFirst).enabled);

    // A data source bound alone, then destroyed.
    NavigatorLogic alone;
    auto source = std::make_unique<DataSource>();
    source->setDataSet(d.q());
    alone.bindDataSource(source.get());
    QVERIFY(alone.button(tbbNext).enabled);
    source.reset();
    QCOMPARE(alone.boundDataSource(), nullptr);
    QCOMPARE(alone.DataSource(), nullptr);
    QCOMPARE(enabledIds(alone), (IdList{tbbHelp, tbbClose}));

    // The bound core is destroyed: nothing dangles, the buttons go off.
    d.watcher.SetCore(nullptr);
    d.core.reset();
    QCOMPARE(d.nav.boundCore(), nullptr);
    QCOMPARE(d.nav.Core(), nullptr);
    QCOMPARE(d.nav.boundDataSource(), nullptr);
    QCOMPARE(enabledIds(d.nav), (IdList{tbbHelp, tbbClose}));
    d.nav.ClickButton(tbbClose);  // still works without a core
}

void TestNavCore::fetchNextPacketKeepsTheCursor()
{
    QFETCH(QString, backend);
    Desk d(backend, QStringLiteral("nav_paging"), 7, 3);
    NavDataSource *data = d.nav.DataSource();
    QCOMPARE(data->recNo(), 1);
    QCOMPARE(data->recordCount(), 3);
    QVERIFY(!data->allFetched());
    QCOMPARE(data->fetchNextPacket(), 3);
    QCOMPARE(data->recordCount(), 6);
    QCOMPARE(data->recNo(), 1);  // the cursor stays
    QCOMPARE(data->fetchNextPacket(), 1);
    QVERIFY(data->allFetched());
    QCOMPARE(data->fetchNextPacket(), 0);
    d.nav.ClickButton(tbbLast);
    QCOMPARE(data->recNo(), 7);
    d.core->Close();
    QCOMPARE(data->recNo(), 0);
    QCOMPARE(data->fetchNextPacket(), 0);
}

// On a detail core OK runs Save and delete runs Delete: no transaction
// events of the detail's own; the rows still reach the database.
void TestNavCore::detailSavesAndDeletesWithoutTransaction()
{
    QFETCH(QString, backend);
    Desk d(backend, QStringLiteral("nav_detail"));
    User user;
    auto master = makeCore(QStringLiteral("Master"), d.site.server.get(), kSelect);
    d.core->setMaster(master.get());
    QStringList events;
    d.core->setOnBeforeSave([&](TZCustomCore *) { events << "save"; });
    d.core->setOnBeforeDelete([&](TZCustomCore *) { events << "delete"; });
    d.core->setOnBeforeTransactSave([&](TZCustomCore *) { events << "transact save"; });
    d.core->setOnBeforeTransactDelete([&](TZCustomCore *) { events << "transact delete"; });

    d.nav.ClickButton(tbbAdd);
    d.f("id")->setAsInteger(5);
    d.f("code")->setAsString(QStringLiteral("C5"));
    d.nav.ClickButton(tbbOK);
    d.goTo(1);
    d.nav.ClickButton(tbbDelete);
    QCOMPARE(events, (QStringList{"save", "delete"}));
    QCOMPARE(d.committed(), (QStringList{"2 C2 item2", "3 C3 item3", "5 C5 "}));
    d.core->setMaster(nullptr);
}

QTEST_GUILESS_MAIN(TestNavCore)
#include "tst_navcore.moc"
