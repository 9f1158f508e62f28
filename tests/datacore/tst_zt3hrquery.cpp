// The client query on SQLite and PostgreSQL: parameters from the markers of
// its SQL text, the SQL change handling at run time, in design mode and
// while loading, the data request sent before every open (and the owner
// core's settings taken over first), master/detail queries with ApplyAll
// and CancelAll, the rights matrix, the before-post step that clears empty
// texts, and a packet-wise open of 1,000 rows.
#include "RemoteTestKit.h"

#include "data/DataSource.h"
#include "resources/Messages.h"

#include <QTest>

using namespace rtest;

namespace {

// Counts the property changes its data source passes on.
class PropertyLink : public DataLink {
public:
    // Each handling of a changed SQL text is expected to raise this by one, so a text handled
    // twice shows up as well as one not handled at all.
    int changes = 0;

protected:
    void PropertyChanged() override { ++changes; }
};

// Keeps the order of the list, so a comparison with it checks the order of the parameters too.
QStringList paramNames(const Params &params)
{
    QStringList names;
    for (int i = 0; i < params.count(); ++i)
        names.append(params[i].name());
    return names;
}

// The rights messages as the matrix names them.
QString rightsText(const QString &code)
{
    if (code == QLatin1String("A"))
        return QStringLiteral("你沒有新增資料集權限，請洽系統管理員！");
    if (code == QLatin1String("M"))
        return QStringLiteral("你沒有修改資料集權限，請洽系統管理員！");
    if (code == QLatin1String("D"))
        return QStringLiteral("你沒有刪除資料集權限，請洽系統管理員！");
    // Any other code, "ok" included, gives an empty text. That is also the start value of refusal
    // in rights(), so a step that passes compares equal.
    return QString();
}

} // namespace

class tst_Zt3HrQuery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parseParamsReplacesMarkersOutsideQuotes_data();
    void parseParamsReplacesMarkersOutsideQuotes();
    void parseParamsKeepsExistingParameters();

    void sqlChangeAtRunTime_data() { addBackends(); }
    void sqlChangeAtRunTime();
    void sqlChangeInDesignModeKeepsValues();
    void sqlChangeWhileLoadingLeavesTheParameters();

    void everyOpenSendsTheSqlText_data() { addBackends(); }
    void everyOpenSendsTheSqlText();
    void openTakesOverTheOwnerCoresSettings_data() { addBackends(); }
    void openTakesOverTheOwnerCoresSettings();

    void masterAndDetails();
    void applyAllAndCancelAll_data() { addBackends(); }
    void applyAllAndCancelAll();

    void missingRightsRefuseStepBeforeItRuns_data();
    void missingRightsRefuseStepBeforeItRuns();
    void postClearsEmptyTexts_data() { addBackends(); }
    void postClearsEmptyTexts();

    void packetWiseOpen_data() { addBackends(); }
    void packetWiseOpen();
};

void tst_Zt3HrQuery::parseParamsReplacesMarkersOutsideQuotes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("parsed");
    QTest::addColumn<QStringList>("names");
    const auto row = [](const char *name, const char *text, const char *parsed, const QStringList &names) {
        QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(parsed) << names;
    };
    row("no markers", "SELECT * FROM T", "SELECT * FROM T", {});
    row("name runs to the end", "SELECT * FROM T WHERE A = :A", "SELECT * FROM T WHERE A = ?", {"A"});
    row("every delimiter", "A=:A,B=:B;C=(:C)\r\nD=:D\nE=:E F", "A=?,B=?;C=(?)\r\nD=?\nE=? F",
        {"A", "B", "C", "D", "E"});
    row("a name once", "WHERE A = :A OR B = :a", "WHERE A = ? OR B = ?", {"A"});
    row("two colons are one", "SELECT a::int FROM T", "SELECT a:int FROM T", {});
    row("three colons", "X = :::P", "X = :?", {"P"});
    row("in single quotes", "WHERE A = ':A'", "WHERE A = ':A'", {});
    row("in double quotes", "SELECT \":A\" FROM T", "SELECT \":A\" FROM T", {});
    row("doubled quotes in a literal", "WHERE N = 'O''Brien' AND M = :M", "WHERE N = 'O''Brien' AND M = ?", {"M"});
    row("other quote inside a literal", "WHERE N = 'a\"b' AND M = :M", "WHERE N = 'a\"b' AND M = ?", {"M"});
    row("marker-like text inside a literal", "WHERE N = 'x\" :Y' AND M = :M", "WHERE N = 'x\" :Y' AND M = ?",
        {"M"});
    row("quoted name holds delimiters", "WHERE A = :\"my name\" AND B = 1", "WHERE A = ? AND B = 1",
        {"my name"});
    row("single-quoted name", "WHERE A = :'x, y'", "WHERE A = ?", {"x, y"});
    row("both quotes stripped", "WHERE A = :'\"q\"'", "WHERE A = ?", {"q"});
    row("chinese name", "WHERE 品名 = :品名", "WHERE 品名 = ?", {"品名"});
    row("unclosed literal", "WHERE A = 'x :B", "WHERE A = 'x :B", {});
    row("lone colon", "A = : B", "A = ? B", {""});
}

void tst_Zt3HrQuery::parseParamsReplacesMarkersOutsideQuotes()
{
    QFETCH(QString, text);
    QFETCH(QString, parsed);
    QFETCH(QStringList, names);
    Params params;
    QCOMPARE(TZrQuery::ParseParams(&params, text), parsed);
    QCOMPARE(paramNames(params), names);
    for (int i = 0; i < params.count(); ++i) {
        QCOMPARE(params[i].dataType(), ftUnknown);
        QCOMPARE(params[i].paramType(), ptUnknown);
        QVERIFY(params[i].isNull());
    }
    QCOMPARE(TZrQuery::ParseParams(nullptr, text), parsed);
}

void tst_Zt3HrQuery::parseParamsKeepsExistingParameters()
{
    Params params;
    // Stored as "id" while the text says :ID. The parser has to find it without regard to case and
    // keep its spelling, type and value; N alone is added.
    params.CreateParam(ftInteger, QStringLiteral("id"), ptInput).setValue(7);
    TZrQuery::ParseParams(&params, QStringLiteral("WHERE ID = :ID AND N = :N"));
    QCOMPARE(paramNames(params), (QStringList{"id", "N"}));
    QCOMPARE(params[0].value(), QVariant(7));
    QCOMPARE(params[0].dataType(), ftInteger);
}

// Follows one query through its first text, the same text again, another text and an edit of the
// list itself. At run time a real change closes the query, clears the parameters and notifies the
// data source once.
void tst_Zt3HrQuery::sqlChangeAtRunTime()
{
    QFETCH(QString, backend);
    Site site(backend, QStringLiteral("query_sql"));
    coretest::createTable(site.db(), QStringLiteral("t"), 3);
    TZrQuery q;
    q.setRemoteServer(site.server.get());
    q.setProviderName(kProvider);
    DataSource source;
    source.setDataSet(&q);
    PropertyLink link;
    // Attached before the first text is set, so the counter covers every change from the start.
    link.setDataSource(&source);

    q.setSQL({QStringLiteral("SELECT * FROM t WHERE id >= :LOW"), QStringLiteral("AND code <> :CODE")});
    QCOMPARE(link.changes, 1);  // one update, one change handling
    QCOMPARE(paramNames(q.params()), (QStringList{"LOW", "CODE"}));
    // Of the three rows, id >= 2 leaves 2 and 3, and code <> 'C3' leaves row 2.
    q.params().ParamByName(QStringLiteral("LOW")).setValue(2);
    q.params().ParamByName(QStringLiteral("CODE")).setValue(QStringLiteral("C3"));
    q.Open();
    QCOMPARE(ids(&q), QList<int>{2});

    // The same text: nothing happens.
    q.setSQL({QStringLiteral("SELECT * FROM t WHERE id >= :LOW"), QStringLiteral("AND code <> :CODE")});
    QVERIFY(q.Active());
    QCOMPARE(q.params().ParamByName(QStringLiteral("LOW")).value(), QVariant(2));

    // Another text closes the query and starts every parameter anew.
    q.setSQL({QStringLiteral("SELECT * FROM t WHERE id >= :LOW AND name <> :NAME")});
    QVERIFY(!q.Active());
    QCOMPARE(link.changes, 2);
    QCOMPARE(paramNames(q.params()), (QStringList{"LOW", "NAME"}));
    // LOW occurs in both texts and had the value 2. At run time it is created anew all the same,
    // unlike in design mode.
    QVERIFY(q.params()[0].isNull());
    // A change to the list itself runs the same handling.
    q.params()[0].setValue(1);
    // Open again, so that the append can be seen to close it.
    q.Open();
    q.SQL()->append(QStringLiteral("ORDER BY id DESC"));
    QVERIFY(!q.Active());
    QVERIFY(q.params()[0].isNull());
    QCOMPARE(link.changes, 3);
}

// In design mode a changed text carries over the values of parameters whose names remain. A keeps
// its 5, B goes with its marker, and C starts empty.
void tst_Zt3HrQuery::sqlChangeInDesignModeKeepsValues()
{
    TZrQuery q;
    q.setSQL({QStringLiteral("SELECT * FROM t WHERE a = :A AND b = :B")});
    q.params().ParamByName(QStringLiteral("A")).setValue(5);
    q.params().ParamByName(QStringLiteral("B")).setValue(QStringLiteral("x"));
    // Switched on after the values are set and before the second text, so that this change is the
    // one handled in design mode.
    q.setDesigning(true);
    q.setSQL({QStringLiteral("SELECT * FROM t WHERE a = :A AND c = :C")});
    QCOMPARE(paramNames(q.params()), (QStringList{"A", "C"}));
    QCOMPARE(q.params()[0].value(), QVariant(5));
    QVERIFY(q.params()[1].isNull());
}

// While a query is loading, its parameters come from the stored data, so a text set at that time
// must not rebuild the list.
void tst_Zt3HrQuery::sqlChangeWhileLoadingLeavesTheParameters()
{
    TZrQuery q;
    q.params().CreateParam(ftInteger, QStringLiteral("FROMFILE"), ptInput).setValue(1);
    q.beginLoading();
    q.setSQL({QStringLiteral("SELECT * FROM t WHERE a = :A")});
    QCOMPARE(paramNames(q.params()), QStringList{"FROMFILE"});
    q.finishLoading();
    // The end of loading does not parse the text afterwards either, so :A still has no parameter.
    QCOMPARE(paramNames(q.params()), QStringList{"FROMFILE"});
}

// The provider runs the text it was last sent, so the query has to send it before each open. Rows
// 2 and 3 show that it was used.
void tst_Zt3HrQuery::everyOpenSendsTheSqlText()
{
    QFETCH(QString, backend);
    Site site(backend, QStringLiteral("query_send"));
    coretest::createTable(site.db(), QStringLiteral("t"), 3);
    QStringList log;
    RecordingProvider provider(site.db(), QStringLiteral("q"), &log);
    TZrQuery q;
    q.setProvider(&provider);
    q.setSQL({QStringLiteral("SELECT * FROM t"), QStringLiteral("WHERE id > 1"), QStringLiteral("ORDER BY id")});
    q.Open();
    QCOMPARE(ids(&q), (QList<int>{2, 3}));
    q.Close();
    q.Open();
    // Two opens with an unchanged text give two requests; the query does not skip the second as
    // already known.
    QCOMPARE(provider.requests.size(), 2);
    const QVariantList message = provider.requests.at(0).toList();
    QCOMPARE(message.size(), 3);
    // The types are checked besides the values, because toInt() and toString() would also convert
    // values of other types.
    QCOMPARE(message.at(0).typeId(), QMetaType::Int);
    QCOMPARE(message.at(0).toInt(), 4096);
    QCOMPARE(message.at(1).typeId(), QMetaType::Int);
    QCOMPARE(message.at(1).toInt(), 4097);
    QCOMPARE(message.at(2).typeId(), QMetaType::QString);
    // Each line ends with a carriage return and line feed, the last one included: three lines,
    // three pairs.
    QCOMPARE(message.at(2).toString(), QStringLiteral("SELECT * FROM t\r\nWHERE id > 1\r\nORDER BY id\r\n"));

    // A request the provider refuses is not the open's concern; the open
    // then reports what it cannot deliver itself.
    TZrQuery lost;
    lost.setRemoteServer(site.server.get());
    // No provider of this name was added to the server, so the error of the open has to mention
    // it.
    lost.setProviderName(QStringLiteral("nosuch"));
    lost.setSQL({QStringLiteral("SELECT * FROM t")});
    try {
        lost.Open();
        QFAIL("opened without a provider");
    } catch (const EDatabaseError &e) {
        QVERIFY(e.message().contains(QStringLiteral("nosuch")));
    }
    QVERIFY(!lost.Active());
}

// A query that belongs to a core takes the core's settings over before it opens, so changes made
// directly on the query do not last.
void tst_Zt3HrQuery::openTakesOverTheOwnerCoresSettings()
{
    QFETCH(QString, backend);
    Site site(backend, QStringLiteral("query_owner"));
    // Twelve rows are more than either packet size, so the record count tells which one was used.
    coretest::createTable(site.db(), QStringLiteral("t"), 12);
    auto core = makeCore(QStringLiteral("Core"), site.server.get(), QStringLiteral("SELECT * FROM t ORDER BY id"));
    TZrQuery *q = core->dataSet();
    QCOMPARE(q->OwnerCore(), core.get());
    // Changed behind the core's back.
    q->setSQL({QStringLiteral("SELECT * FROM nosuch")});
    q->setRemoteServer(nullptr);
    q->setProviderName(QStringLiteral("other"));
    q->setPacketRecords(2);

    q->Open();

    QCOMPARE(q->sqlLines(), core->SQL()->strings());
    QCOMPARE(q->RemoteServer(), static_cast<Connection *>(site.server.get()));
    QCOMPARE(q->ProviderName(), kProvider);
    QCOMPARE(q->PacketRecords(), 5);
    // Five of twelve rows: the packet size of the core, not the 2 set above.
    QCOMPARE(q->RecordCount(), 5);
    QCOMPARE(q->FieldByName(QStringLiteral("id"))->asInteger(), 1);
}

// Checks the links between queries and to the user object in both orders of destruction. Each side
// has to remove itself from the other, or a pointer to a destroyed object would remain.
void tst_Zt3HrQuery::masterAndDetails()
{
    auto master = std::make_unique<TZrQuery>();
    TZrQuery other;
    auto d1 = std::make_unique<TZrQuery>();
    auto d2 = std::make_unique<TZrQuery>();
    d1->setMaster(master.get());
    // Setting the same master again must not list the detail twice, or ApplyAll would reach it
    // twice.
    d1->setMaster(master.get());
    d2->setMaster(master.get());
    QCOMPARE(master->Details(), (QList<TZrQuery *>{d1.get(), d2.get()}));
    d1->setMaster(&other);
    QCOMPARE(master->Details(), QList<TZrQuery *>{d2.get()});
    QCOMPARE(other.Details(), QList<TZrQuery *>{d1.get()});
    d1.reset();  // a detail that goes leaves its master
    QVERIFY(other.Details().isEmpty());
    master.reset();  // a master that goes is let go of
    QCOMPARE(d2->Master(), nullptr);

    TCustomUSER user;
    {
        TZrQuery q;
        // Here the user object goes before the query, and the query has to forget it. The user set
        // afterwards outlives the query, which is the opposite order.
        auto gone = std::make_unique<TCustomUSER>();
        q.setUSERMan(gone.get());
        gone.reset();
        QCOMPARE(q.USERMan(), nullptr);
        q.setUSERMan(&user);
    }
    QVERIFY(user.Role());  // the query went first without harm
}

// Each query gets a provider that logs under its table name into one shared list, so the list
// shows the order across queries and events.
void tst_Zt3HrQuery::applyAllAndCancelAll()
{
    QFETCH(QString, backend);
    Site site(backend, QStringLiteral("query_all"));
    QStringList log;
    std::vector<std::unique_ptr<RecordingProvider>> providers;
    // The vectors hold pointers, so the addresses given to setProvider() and setMaster() stay
    // valid while the vectors grow. The queries are declared last and so are destroyed before
    // their providers.
    std::vector<std::unique_ptr<TZrQuery>> queries;
    for (const QString &table : {QStringLiteral("m"), QStringLiteral("d1"), QStringLiteral("d2")}) {
        coretest::createTable(site.db(), table, 2);
        providers.push_back(std::make_unique<RecordingProvider>(site.db(), table, &log));
        queries.push_back(std::make_unique<TZrQuery>());
        queries.back()->setProvider(providers.back().get());
        queries.back()->setSQL({QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table)});
        queries.back()->Open();
    }
    // The first table of the loop above is m; indexes 1 and 2 are its details d1 and d2.
    TZrQuery *m = queries[0].get();
    queries[1]->setMaster(m);
    queries[2]->setMaster(m);
    // A failed QCOMPARE returns from the lambda only, so the log entry would then be missing as
    // well.
    m->setOnApplyAllBefore([&](QObject *sender) { QCOMPARE(sender, m); log.append(QStringLiteral("apply before")); });
    m->setOnApplyAllAfter([&](QObject *sender) { QCOMPARE(sender, m); log.append(QStringLiteral("apply after")); });
    m->setOnCancelAllBefore([&](QObject *) { log.append(QStringLiteral("cancel before")); });
    m->setOnCancelAllAfter([&](QObject *) { log.append(QStringLiteral("cancel after")); });
    // Changes the first row of each query and posts it, so that every query has one pending
    // change.
    const auto changeAll = [&](const QString &name) {
        for (const auto &q : queries) {
            q->First();
            q->Edit();
            q->FieldByName(QStringLiteral("name"))->setAsString(name);
            q->Post();
        }
    };

    changeAll(QStringLiteral("新"));
    log.clear();
    m->ApplyAll(-1);
    // The details are sent before their master, and the two events enclose all three applies.
    QCOMPARE(log, (QStringList{"apply before", "d1 apply", "d2 apply", "m apply", "apply after"}));
    for (const QString &table : {QStringLiteral("m"), QStringLiteral("d1"), QStringLiteral("d2")})
        QCOMPARE(site.committedRows(table).first(), QStringLiteral("1 C1 新"));

    changeAll(QStringLiteral("舊"));
    log.clear();
    m->CancelAll();
    // No provider appears between the events: cancelling drops the pending changes on the client
    // and sends nothing.
    QCOMPARE(log, (QStringList{"cancel before", "cancel after"}));
    for (const auto &q : queries) {
        QCOMPARE(q->ChangeCount(), 0);
        q->First();
        // The name goes back to the value applied in the first half, not to the one fetched at the
        // start.
        QCOMPARE(q->FieldByName(QStringLiteral("name"))->asString(), QStringLiteral("新"));
    }
}

void tst_Zt3HrQuery::missingRightsRefuseStepBeforeItRuns_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("withUser");
    QTest::addColumn<int>("rights");
    // delete, edit, insert, post of an insert, post of an edit, post of the
    // query template: "ok" or the refusal (A add, M modify, D delete).
    QTest::addColumn<QStringList>("expected");
    struct Row {
        const char *name;
        bool user;
        int rights;
        QStringList expected;
    };
    const QList<Row> rows = {
        {"no user", false, 0, {"ok", "ok", "ok", "ok", "ok", "ok"}},
        {"all rights", true, 15, {"ok", "ok", "ok", "ok", "ok", "M"}},
        {"no rights", true, 0, {"D", "M", "A", "A", "M", "A"}},
        {"query only", true, 8, {"D", "M", "ok", "A", "M", "A"}},
        {"add and query", true, 9, {"D", "M", "ok", "ok", "M", "M"}},
        {"add only", true, 1, {"D", "M", "ok", "ok", "M", "ok"}},
        {"modify only", true, 2, {"D", "ok", "A", "A", "ok", "A"}},
        {"delete only", true, 4, {"ok", "M", "A", "A", "M", "A"}},
        {"add and modify", true, 3, {"D", "ok", "ok", "ok", "ok", "ok"}},
    };
    for (const QString &b : testdb::backends())
        for (const Row &r : rows)
            QTest::addRow("%s %s", qPrintable(b), r.name) << b << r.user << r.rights << r.expected;
}

void tst_Zt3HrQuery::missingRightsRefuseStepBeforeItRuns()
{
    QFETCH(QString, backend);
    QFETCH(bool, withUser);
    QFETCH(int, rights);
    QFETCH(QStringList, expected);
    Site site(backend, QStringLiteral("query_rights"));
    coretest::createTable(site.db(), QStringLiteral("t"), 3);
    auto core = makeCore(QStringLiteral("Core"), site.server.get(), QStringLiteral("SELECT * FROM t ORDER BY id"));
    TCustomUSER user;
    if (withUser)
        core->setUSERMan(&user);
    QCOMPARE(core->dataSet()->USERMan(), withUser ? &user : nullptr);
    TZrQuery *q = core->dataSet();
    int before = 0;
    core->setBeforeDelete([&](DataSet *) { ++before; });
    core->setBeforeEdit([&](DataSet *) { ++before; });
    core->setBeforeInsert([&](DataSet *) { ++before; });
    core->setBeforePost([&](DataSet *) { ++before; });
    const auto setRights = [&](int r) { user.Role()->setRights(TUserRights(r)); };
    const auto newRecord = [&](int id) {
        q->FieldByName(QStringLiteral("id"))->setAsInteger(id);
        q->FieldByName(QStringLiteral("code"))->setAsString(QStringLiteral("C%1").arg(id));
    };

    const QStringList ops = {"delete", "edit", "insert", "post insert", "post edit", "post template"};
    for (int i = 0; i < ops.size(); ++i) {
        const QString &op = ops.at(i);
        core->Close();
        core->Open();
        // What must be in place before the step runs under its rights.
        setRights(15);
        if (op == QLatin1String("post insert")) {
            core->InsertRecord();
            newRecord(10);
        } else if (op == QLatin1String("post edit")) {
            core->EditRecord();
            q->FieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("changed"));
        } else if (op == QLatin1String("post template")) {
            q->Insert();
            core->BeginQuery();
            newRecord(11);
        }
        const DataSetState state = q->State();
        setRights(rights);
        before = 0;
        QString refusal;
        try {
            if (op == QLatin1String("delete"))
                core->DeleteRecord();
            else if (op == QLatin1String("edit"))
                core->EditRecord();
            else if (op == QLatin1String("insert"))
                core->InsertRecord();
            else
                core->PostRecord();
        } catch (const EUserRole &e) {
            refusal = e.message();
        }
        const QString want = rightsText(expected.at(i));
        QVERIFY2(refusal == want, qPrintable(op + QStringLiteral(": ") + refusal));
        if (!want.isEmpty()) {
            QVERIFY2(before == 0, qPrintable(op));  // refused before the dataset's own step
            QCOMPARE(q->State(), state);
        } else {
            QVERIFY2(before == 1, qPrintable(op));
        }
        if (core->DataMode() == cmQuery)
            core->EndQuery();
        core->CancelRecord();
        core->CancelChanges();
    }
}

// On post, writable text fields that are empty become null. The test covers an untouched empty
// field, a newly set one, a read-only one and a required one.
void tst_Zt3HrQuery::postClearsEmptyTexts()
{
    QFETCH(QString, backend);
    Site site(backend, QStringLiteral("query_empty"));
    // The server computes blank as an empty text, which gives the query a read-only field that is
    // empty but not null.
    exec(site.db(), QStringLiteral("CREATE TABLE g (id INTEGER PRIMARY KEY, code VARCHAR(10) NOT NULL, "
                                   "name VARCHAR(20), blank VARCHAR(5) GENERATED ALWAYS AS ('') STORED)"));
    exec(site.db(), QStringLiteral("INSERT INTO g (id, code, name) VALUES (1, 'C1', ''), (2, 'C2', 'two')"));
    auto core = makeCore(QStringLiteral("Core"), site.server.get(), QStringLiteral("SELECT * FROM g ORDER BY id"));
    core->Open();
    TZrQuery *q = core->dataSet();
    // Both fields are looked up once and used for all posts while the query stays open.
    Field *name = q->FieldByName(QStringLiteral("name"));
    Field *blank = q->FieldByName(QStringLiteral("blank"));
    // These three checks confirm the starting point. If blank were writable or already null, the
    // check that the post leaves it alone would show nothing.
    QVERIFY(blank->ReadOnly());
    QCOMPARE(blank->asString(), QString());
    QVERIFY(!blank->isNull());
    bool emptyInBeforePost = false;
    core->setBeforePost([&](DataSet *) { emptyInBeforePost = !name->isNull() && name->asString().isEmpty(); });

    // An edit that leaves a text empty, and an insert with an empty text.
    core->EditRecord();
    q->FieldByName(QStringLiteral("code"))->setAsString(QStringLiteral("C1b"));
    core->PostRecord();
    QVERIFY(emptyInBeforePost);  // cleared after the event
    QVERIFY(name->isNull());
    QVERIFY(!blank->isNull());  // read-only: left alone
    core->InsertRecord();
    q->FieldByName(QStringLiteral("id"))->setAsInteger(3);
    q->FieldByName(QStringLiteral("code"))->setValue(QStringLiteral("C3"));
    // Built this way the QString is empty but not null; a default QString would be null and would
    // not test the clearing.
    name->setValue(QString(QLatin1String("")));
    core->PostRecord();
    QVERIFY(name->isNull());
    core->TransactSave();

    // Rows 1 and 3 are counted; row 2 keeps its name "two".
    QCOMPARE(scalar(site.db(), QStringLiteral("SELECT COUNT(*) FROM g WHERE name IS NULL")).toInt(), 2);
    QCOMPARE(scalar(site.db(), QStringLiteral("SELECT code FROM g WHERE id = 1")).toString(), QStringLiteral("C1b"));

    // A required text left empty is refused with the field's own message.
    core->InsertRecord();
    q->FieldByName(QStringLiteral("id"))->setAsInteger(4);
    // The code column is NOT NULL. The empty text is cleared like any other and the field then
    // counts as missing, so the post is refused on the client.
    q->FieldByName(QStringLiteral("code"))->setValue(QString(QLatin1String("")));
    try {
        core->PostRecord();
        QFAIL("posted an empty required text");
    } catch (const EDatabaseError &e) {
        QCOMPARE(e.message(), msg(Msg::FieldRequired).arg(QStringLiteral("code")));
    }
    // The refused record stays in insert state and can still be corrected or cancelled.
    QCOMPARE(q->State(), dsInsert);
}

// Watches the record count grow by packets of five as the cursor moves, and then checks that the
// remaining rows belong to the same run of the query.
void tst_Zt3HrQuery::packetWiseOpen()
{
    QFETCH(QString, backend);
    Site site(backend, QStringLiteral("query_packets"));
    exec(site.db(), QStringLiteral("CREATE TABLE big (id INTEGER PRIMARY KEY, code VARCHAR(10) NOT NULL)"));
    // Both statements create the ids 1 to 1000. The SQLite form adds one while i < 1000, so 999
    // still produces 1000 and the recursion stops there.
    exec(site.db(), site.postgres()
                        ? QStringLiteral("INSERT INTO big SELECT i, 'C' || i FROM generate_series(1, 1000) AS i")
                        : QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 1000) "
                                         "INSERT INTO big SELECT i, 'C' || i FROM s"));
    auto core = makeCore(QStringLiteral("Core"), site.server.get(), QStringLiteral("SELECT * FROM big ORDER BY id"));
    QCOMPARE(core->PacketRecords(), 5);
    core->Open();
    TZrQuery *q = core->dataSet();
    QCOMPARE(q->PacketRecords(), 5);
    QCOMPARE(q->RecordCount(), 5);
    QVERIFY(!q->AllFetched());
    // Four steps reach record 5, the last one fetched. The fifth goes past it to record 6 and
    // brings in the next packet.
    for (int i = 0; i < 5; ++i)
        q->Next();
    QCOMPARE(q->RecNo(), 6);
    QCOMPARE(q->RecordCount(), 10);  // the next packet, when the cursor went past the last
    // Returns the number of rows received, and the count goes from 10 to 15.
    QCOMPARE(q->GetNextPacket(), 5);
    QCOMPARE(q->RecordCount(), 15);

    // The rest comes from the same cursor: a row another desk adds now is
    // not among them, since the query does not run again.
    std::unique_ptr<ServerDatabase> other(testdb::openSecondDesk(site.db(), QStringLiteral("other")));
    // Row 1001 is added while 985 rows of the first run are still to be fetched.
    exec(other.get(), QStringLiteral("INSERT INTO big VALUES (1001, 'C1001')"));
    // Moving to the end fetches those 985 rows: 15 + 985 = 1000, without the new row.
    q->Last();
    QCOMPARE(q->RecordCount(), 1000);
    QCOMPARE(q->FieldByName(QStringLiteral("id"))->asInteger(), 1000);
    QVERIFY(q->AllFetched());
    core->Close();
    // The reopen runs the query again, so the count starts at one packet and the end now includes
    // row 1001.
    core->Open();
    QCOMPARE(q->RecordCount(), 5);
    q->Last();
    QCOMPARE(q->RecordCount(), 1001);
}

QTEST_GUILESS_MAIN(tst_Zt3HrQuery)
#include "tst_zt3hrquery.moc"
