// The query-by-form SQL builder: the conditions TSQLScript builds for every
// type group, operator and comparison (quotes doubled, numbers written by
// the builder and never as typed), and ResyncLink on SQLite and PostgreSQL:
// the exact text it gives, a detail following its master's current record,
// a master field created from its definition, the failures that leave SQL
// and the dataset untouched, and the busy cursor around it all.
#include "RemoteTestKit.h"

#include "platform/BusyCursor.h"
#include "data/sql/SqlProvider.h"
#include "resources/Messages.h"

#include <QTest>

#include <algorithm>
#include <limits>

using namespace rtest;

namespace {

// A column of any type on SQLite (one without a declared type keeps what
// it is given) seen through a field of the type under test: in a new
// record with the value written through the field, or as fetched.
class ConditionFixture {
public:
    // Column c has no declared type, so row 1 keeps its text as text and row 2 keeps the integer
    // 12. A field of any type can then be laid over either one. Ordering by id makes record number
    // and id the same, which field() relies on.
    ConditionFixture()
        : m_db(testdb::openServerDatabase(QStringLiteral("QSQLITE"), QStringLiteral("conditions"))),
          m_provider(m_db.get())
    {
        exec(m_db.get(), QStringLiteral("CREATE TABLE v (id INTEGER PRIMARY KEY, c)"));
        exec(m_db.get(), QStringLiteral("INSERT INTO v VALUES (1, '1 OR 1=1'), (2, 12)"));
        m_query.setProvider(&m_provider);
        m_query.setSQL({QStringLiteral("SELECT * FROM v ORDER BY id")});
    }
    // The query is closed while the field attached to it still exists, and only then is the field
    // deleted. The members follow in reverse order of declaration: query, provider, connection.
    ~ConditionFixture()
    {
        m_query.Close();
        delete m_field;
    }

    // The field of `type` on the fetched record `id`, or on a new record
    // holding `value` (left null when it is null).
    Field *field(FieldType type, const QVariant &value, int id = 0)
    {
        // Each call closes the query and deletes the previous field, so a pointer returned earlier
        // dangles after the next call. Use one field before asking for another.
        m_query.Close();
        delete m_field;
        m_field = new Field(nullptr, type);
        m_field->setFieldName(QStringLiteral("c"));
        m_field->setDataSet(&m_query);
        m_query.Open();
        if (id > 0) {
            // A record number serves as the id because the query sorts by id and the ids are 1 and
            // 2. The value argument is ignored on this path.
            m_query.setRecNo(id);
            return m_field;
        }
        // The new record is never posted here, so table v keeps its two rows however many fields a
        // test asks for.
        m_query.Insert();
        if (!value.isNull())
            m_field->setValue(value);
        return m_field;
    }

private:
    std::unique_ptr<ServerDatabase> m_db;
    SqlProvider m_provider;
    TZrQuery m_query;
    // Created without an owner, so the fixture deletes it itself, in field() and in the
    // destructor.
    Field *m_field = nullptr;
};

// Builds one condition with a script of its own, so no operation or comparison carries over from
// an earlier call. The fixture is shared, and its current field is replaced.
QString condition(ConditionFixture &fixture, FieldType type, const QVariant &value, TSQLOperation op, TSQLComm cmd,
                  const QString &column = QStringLiteral("COL"))
{
    TSQLScript script;
    script.Operation = op;
    script.Command = cmd;
    return script.BuildCondition(column, fixture.field(type, value));
}

// The master m (key no + kind) and the detail d, on any backend.
void createMasterDetail(ServerDatabase *db)
{
    // The key has two columns, and 0815 occurs with kinds 3 and 4. A link that used only the
    // number would give details 1, 2 and 3 for the first master instead of 1 and 2.
    exec(db, QStringLiteral("CREATE TABLE m (no VARCHAR(10) NOT NULL, kind INTEGER NOT NULL, "
                            "title VARCHAR(20), PRIMARY KEY (no, kind))"));
    exec(db, QStringLiteral("CREATE TABLE d (id INTEGER PRIMARY KEY, mno VARCHAR(10), mkind INTEGER)"));
    exec(db, QStringLiteral("INSERT INTO m VALUES ('0815', 3, 'first'), ('0815', 4, 'second'), "
                            "('A''B', 4, 'quoted')"));
    // Detail 5 refers to a master number that does not exist, so no linked result may contain it.
    // Detail 4 carries the apostrophe that must be doubled in the generated text.
    exec(db, QStringLiteral("INSERT INTO d VALUES (1, '0815', 3), (2, '0815', 3), (3, '0815', 4), "
                            "(4, 'A''B', 4), (5, 'X', 3)"));
}

// An open master and an open detail on one server. The site is declared first, so it is destroyed
// after both cores that use it.
struct MasterDetail {
    Site site;
    std::unique_ptr<TZrCore> master;
    std::unique_ptr<TZrCore> detail;

    MasterDetail(const QString &backend, const QString &name) : site(backend, name)
    {
        createMasterDetail(site.db());
        // The sort order fixes the walk through the masters: (0815, 3), (0815, 4), (A'B, 4). Tests
        // depend on the first being current after Open and on this sequence for Next.
        master = makeCore(QStringLiteral("Master"), site.server.get(), QStringLiteral("SELECT * FROM m ORDER BY no, kind"));
        detail = makeCore(QStringLiteral("Detail"), site.server.get(), QStringLiteral("SELECT * FROM D"));
        detail->setMaster(master.get());
        // The two lists pair up by position: NO with MNO and KIND with MKIND. Both must hold the
        // same number of names, or the link fails at the first name without a partner.
        detail->setMasterFields(QStringLiteral("NO;KIND"));
        detail->setLinkFields(QStringLiteral("MNO;MKIND"));
        master->Open();
        detail->Open();
    }
    ~MasterDetail()
    {
        // The detail points to the master through setMaster, so it is released first.
        detail.reset();
        master.reset();
    }
    QList<int> detailIds() const
    {
        // The detail's statement may have no ORDER BY, and a database then promises no row order.
        // Sorting the ids lets one expected list serve both backends.
        QList<int> found = ids(detail->dataSet());
        std::sort(found.begin(), found.end());
        return found;
    }
};

// Records the busy cursor going on and off.
struct CursorLog {
    // One entry for each call of the hook, true for on and false for off. A complete busy period
    // reads {true, false}.
    QList<bool> changes;
    CursorLog()
    {
        // The hook captures this object's address, so the destructor has to clear it. Create the
        // log after the setup, or the setup's own cursor changes could be recorded too.
        busycursor::setHook([this](bool busy) { changes.append(busy); });
    }
    ~CursorLog() { busycursor::setHook({}); }
};

} // namespace

class tst_Zt3SqlBuilder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void buildConditionQuotesByFieldType_data();
    void buildConditionQuotesByFieldType();
    void numbersAreWrittenByTheBuilder();

    void resyncWorkedExample_data() { addBackends(); }
    void resyncWorkedExample();
    void resyncFollowsTheMastersRecord_data() { addBackends(); }
    void resyncFollowsTheMastersRecord();
    void resyncCreatesAMasterFieldFromItsDefinition_data() { addBackends(); }
    void resyncCreatesAMasterFieldFromItsDefinition();
    void resyncDoesNothingWithoutMasterOrFields_data() { addBackends(); }
    void resyncDoesNothingWithoutMasterOrFields();
    void resyncFailsBeforeTouchingAnything_data();
    void resyncFailsBeforeTouchingAnything();
    void resyncFailingOpenKeepsTheNewText_data() { addBackends(); }
    void resyncFailingOpenKeepsTheNewText();
    void resyncOnANullMasterNumber_data() { addBackends(); }
    void resyncOnANullMasterNumber();
};

void tst_Zt3SqlBuilder::buildConditionQuotesByFieldType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("expected");

    const QVariant null;
    const auto row = [](const char *name, FieldType type, const QVariant &value, TSQLOperation op, TSQLComm cmd,
                        const char *expected) {
        QTest::newRow(name) << int(type) << value << int(op) << int(cmd) << QString::fromUtf8(expected);
    };
    // Quoted group: a prefix match for LIKE, the value in quotes otherwise.
    row("string like", ftString, QStringLiteral("abc"), soAND, scLIKE, " AND COL LIKE 'abc%'");
    row("string equal", ftString, QStringLiteral("abc"), soAND, scEqual, " AND COL = 'abc'");
    row("string or bigger", ftString, QStringLiteral("b"), soOR, scBig, " OR COL > 'b'");
    row("string bigger or equal", ftString, QStringLiteral("b"), soAND, scBigEqual, " AND COL >= 'b'");
    row("string smaller", ftString, QStringLiteral("b"), soAND, scSmall, " AND COL < 'b'");
    row("string smaller or equal", ftString, QStringLiteral("b"), soAND, scSmallEqual, " AND COL <= 'b'");
    row("apostrophe doubled", ftString, QStringLiteral("O'Brien"), soAND, scEqual, " AND COL = 'O''Brien'");
    row("apostrophes doubled in like", ftString, QStringLiteral("'x''"), soAND, scLIKE, " AND COL LIKE '''x''''%'");
    row("hostile text stays quoted", ftString, QStringLiteral("'; DROP TABLE x; --"), soAND, scEqual,
        " AND COL = '''; DROP TABLE x; --'");
    row("chinese", ftString, QStringLiteral("品名"), soAND, scLIKE, " AND COL LIKE '品名%'");
    row("null string", ftString, null, soAND, scLIKE, " AND COL LIKE '%'");
    row("date or smaller or equal", ftDate, QDate(2024, 1, 31), soOR, scSmallEqual, " OR COL <= '2024-01-31'");
    row("date like", ftDate, QDate(2024, 1, 31), soAND, scLIKE, " AND COL LIKE '2024-01-31%'");
    row("time", ftTime, QTime(10, 20, 30), soAND, scBig, " AND COL > '10:20:30'");
    row("date-time", ftDateTime, QDateTime(QDate(2024, 1, 31), QTime(10, 20, 30)), soAND, scBigEqual,
        " AND COL >= '2024-01-31 10:20:30'");
    // Numeric group: no quotes, " = " for LIKE; a null value is SQL's null
    // (an empty quoted name, which PostgreSQL refuses, was written once).
    row("integer like is equal", ftInteger, 3, soAND, scLIKE, " AND COL = 3");
    row("negative integer", ftInteger, -3, soOR, scSmall, " OR COL < -3");
    row("small integer", ftSmallint, 7, soAND, scEqual, " AND COL = 7");
    row("word", ftWord, 65535, soAND, scBigEqual, " AND COL >= 65535");
    row("float", ftFloat, 1.5, soAND, scLIKE, " AND COL = 1.5");
    row("float shortest", ftFloat, 0.1, soAND, scEqual, " AND COL = 0.1");
    row("large float", ftFloat, 1e21, soAND, scSmallEqual, " AND COL <= 1e+21");
    row("null float like", ftFloat, null, soAND, scLIKE, " AND COL IS NULL");
    row("null integer equal", ftInteger, null, soOR, scEqual, " OR COL IS NULL");
    row("null integer bigger", ftInteger, null, soOR, scBig, " OR COL > NULL");
    row("null word smaller or equal", ftWord, null, soAND, scSmallEqual, " AND COL <= NULL");
    // No condition.
    row("ignore string", ftString, QStringLiteral("abc"), soIgnore, scLIKE, "");
    row("ignore integer", ftInteger, 3, soIgnore, scEqual, "");
    row("boolean", ftBoolean, true, soAND, scEqual, "");
    row("currency", ftCurrency, 1.5, soOR, scEqual, "");
    row("bcd", ftBCD, QStringLiteral("1.50"), soAND, scEqual, "");
    row("large integer", ftLargeint, qlonglong(5), soAND, scEqual, "");
    row("blob", ftBlob, QByteArray("x"), soAND, scLIKE, "");
}

void tst_Zt3SqlBuilder::buildConditionQuotesByFieldType()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(int, operation);
    QFETCH(int, command);
    QFETCH(QString, expected);
    ConditionFixture fixture;
    QCOMPARE(condition(fixture, FieldType(type), value, TSQLOperation(operation), TSQLComm(command)), expected);
}

void tst_Zt3SqlBuilder::numbersAreWrittenByTheBuilder()
{
    ConditionFixture fixture;
    // No column name, no field: nothing.
    TSQLScript script;
    // The defaults matter further down: only Command is changed on this script, so the later
    // condition still starts with AND.
    QCOMPARE(script.Operation, soAND);
    QCOMPARE(script.Command, scLIKE);
    QVERIFY(script.BuildCondition(QStringLiteral("COL"), nullptr).isEmpty());
    // With an empty column name the result is empty even though field and value are usable. A
    // caller may append it without checking first.
    QVERIFY(condition(fixture, ftString, QStringLiteral("a"), soAND, scLIKE, QString()).isEmpty());

    // A whole number as the database delivered it.
    script.Command = scEqual;
    // Id 2 selects the fetched record holding the integer 12, so the value comes from the database
    // and not through the field's setter.
    QCOMPARE(script.BuildCondition(QStringLiteral("COL"), fixture.field(ftInteger, QVariant(), 2)),
             QStringLiteral(" AND COL = 12"));
    // Text in a numeric column (SQLite keeps what it is given) never
    // becomes part of the statement.
    try {
        // Id 1 selects the record whose column holds text although the field is an integer field.
        // The conversion to a number has to fail here, because copying the stored text would put
        // OR 1=1 into the statement.
        script.BuildCondition(QStringLiteral("COL"), fixture.field(ftInteger, QVariant(), 1));
        QFAIL("text in a numeric field became part of a condition");
    } catch (const EConvertError &e) {
        QVERIFY(e.message().contains(QStringLiteral("1 OR 1=1")));
    }
    // A float that is no finite number has no SQL form.
    for (double v : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        QVERIFY_THROWS_EXCEPTION(EConvertError, condition(fixture, ftFloat, v, soAND, scEqual));
    // Typing into a numeric field takes numbers only.
    Field *typed = fixture.field(ftInteger, QVariant());
    // The refusal comes from the field's setter, before any condition is built. The null check
    // after it shows that the rejected text left no partial value behind.
    QVERIFY_THROWS_EXCEPTION(EConvertError, typed->setAsString(QStringLiteral("1 OR 1=1")));
    QVERIFY(typed->isNull());
}

void tst_Zt3SqlBuilder::resyncWorkedExample()
{
    QFETCH(QString, backend);
    MasterDetail t(backend, QStringLiteral("resync_example"));
    // Confirms the starting point: the first master record is (0815, 3), from which the expected
    // literals and the ids 1 and 2 follow.
    QCOMPARE(t.master->dataSet()->FieldByName(QStringLiteral("NO"))->asString(), QStringLiteral("0815"));
    int sqlChanges = 0;
    QObject::connect(t.detail->dataSet()->SQL(), &StringList::changed, [&] { ++sqlChanges; });

    t.detail->ResyncLink(t.master.get());

    // The result is a single list entry with a line break inside it, not two entries. The literals
    // follow the type groups: the text key is quoted and the integer is bare. Starting with 1=1
    // lets every condition begin with AND.
    QCOMPARE(t.detail->SQL()->strings(),
             QStringList{QStringLiteral("SELECT * FROM D\r\nWHERE 1=1 AND MNO = '0815' AND MKIND = 3")});
    // The core's SQL and the lines held by its dataset must agree, since both can be read
    // separately.
    QCOMPARE(t.detail->dataSet()->sqlLines(), t.detail->SQL()->strings());
    QVERIFY(sqlChanges >= 2);  // cleared, then set
    QVERIFY(t.detail->Active());
    QCOMPARE(t.detail->DataMode(), cmBrowse);
    QCOMPARE(t.detailIds(), (QList<int>{1, 2}));
}

void tst_Zt3SqlBuilder::resyncFollowsTheMastersRecord()
{
    QFETCH(QString, backend);
    MasterDetail t(backend, QStringLiteral("resync_follow"));
    QObject *sender = nullptr;
    t.detail->setOnResyncLink([&](QObject *s, QString &extra) {
        sender = s;
        // The text arrives empty on every call, so the ordering added in an earlier round does not
        // pile up.
        QVERIFY(extra.isEmpty());
        extra = QStringLiteral("ORDER BY ID DESC");
    });
    // What follows the first WHERE is dropped, ordering included.
    t.detail->setSQL({QStringLiteral("SELECT * FROM D"), QStringLiteral("WHERE ID > 100 ORDER BY ID")});

    // The handler's descending order shows in the first list: master (0815, 3) gives 2 before 1.
    // Then (0815, 4) gives 3 and (A'B, 4) gives 4. The ids are compared unsorted for this reason.
    const QList<QList<int>> expected = {{2, 1}, {3}, {4}};
    for (const QList<int> &rows : expected) {
        // Each round rewrites the text the previous round produced. The old WHERE part has to go
        // each time, or the keys of two masters would be combined and no row would match.
        t.detail->ResyncLink(t.master.get());
        QCOMPARE(sender, t.detail.get());
        QCOMPARE(ids(t.detail->dataSet()), rows);
        t.master->Next();
    }
    // The master's key with an apostrophe stands doubled in its literal.
    QCOMPARE(t.detail->SQL()->strings(),
             QStringList{QStringLiteral("SELECT * FROM D\r\nWHERE 1=1 AND MNO = 'A''B' AND MKIND = 4 ORDER BY ID DESC")});
}

void tst_Zt3SqlBuilder::resyncCreatesAMasterFieldFromItsDefinition()
{
    QFETCH(QString, backend);
    Site site(backend, QStringLiteral("resync_define"));
    createMasterDetail(site.db());
    auto master = makeCore(QStringLiteral("Master"), site.server.get(), QStringLiteral("SELECT * FROM m ORDER BY no, kind"));
    auto detail = makeCore(QStringLiteral("Detail"), site.server.get(), QStringLiteral("SELECT * FROM d"));
    // The master shows only its persistent field NO.
    QObject form;
    Component formOwner(&form, nullptr);
    auto *no = new Field(&formOwner, ftUnknown);
    no->setName(QStringLiteral("MasterNO"));
    no->setFieldName(QStringLiteral("no"));
    // Attaching the field before Open makes the dataset use it instead of creating one field per
    // column. The count of 1 after opening confirms this, although the query selects three
    // columns.
    no->setDataSet(master->dataSet());
    master->Open();
    master->Next();  // 0815, 4
    QCOMPARE(master->dataSet()->fieldCount(), 1);
    detail->setMaster(master.get());
    detail->setMasterFields(QStringLiteral("NO;KIND"));
    detail->setLinkFields(QStringLiteral("MNO;MKIND"));

    // KIND is a column of the master's query but has no field yet. The link needs its value, so
    // the field is created while the master stays open on its record.
    detail->ResyncLink(master.get());

    Field *kind = master->dataSet()->FindField(QStringLiteral("KIND"));
    QVERIFY(kind);
    // The new field belongs to the dataset, unlike NO, which belongs to the form's owner
    // component.
    QCOMPARE(kind->owner(), static_cast<Component *>(master->dataSet()));
    QCOMPARE(kind->name(), QStringLiteral("DataSetKIND"));
    QCOMPARE(kind->DataType(), ftInteger);
    // The field reads 4 at once, from the record (0815, 4) that was already current, without the
    // master being reopened.
    QCOMPARE(kind->asInteger(), 4);
    QCOMPARE(ids(detail->dataSet()), QList<int>{3});
    // It stays a field of the master: the next open shows NO and KIND.
    master->Close();
    master->Open();
    QCOMPARE(master->dataSet()->fieldCount(), 2);
    // The same field object is still in use after closing and reopening. The master is back on its
    // first record, (0815, 3), so the value is now 3.
    QCOMPARE(kind->asInteger(), 3);
}

void tst_Zt3SqlBuilder::resyncDoesNothingWithoutMasterOrFields()
{
    QFETCH(QString, backend);
    MasterDetail t(backend, QStringLiteral("resync_nothing"));
    CursorLog cursor;
    const QStringList sql = t.detail->SQL()->strings();
    // Moves off the first record. A reopened dataset would start at the first one again, so an
    // unchanged record number shows that no reopen took place.
    t.detail->dataSet()->Next();
    const int recNo = t.detail->dataSet()->RecNo();

    t.detail->ResyncLink(nullptr);
    // Three cases are tried in turn: no master, no master fields with the link fields still set,
    // and master fields present with no link fields.
    t.detail->setMasterFields(QString());
    t.detail->ResyncLink(t.master.get());
    t.detail->setMasterFields(QStringLiteral("NO"));
    t.detail->setLinkFields(QString());
    t.detail->ResyncLink(t.master.get());

    QCOMPARE(t.detail->SQL()->strings(), sql);
    QVERIFY(t.detail->Active());
    QCOMPARE(t.detail->dataSet()->RecNo(), recNo);  // not even reopened
    QVERIFY(cursor.changes.isEmpty());
}

void tst_Zt3SqlBuilder::resyncFailsBeforeTouchingAnything_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message");
    for (const QString &b : testdb::backends()) {
        // The master list is cut to NO while the link list keeps MNO and MKIND. The second link
        // field asks for index 1, counted from 0, in a list of one, hence the (1) in the message.
        QTest::addRow("%s more link than master fields", qPrintable(b))
            << b << "list" << QStringLiteral("List index out of bounds (1)");
        QTest::addRow("%s unknown master field", qPrintable(b)) << b << "unknown" << QStringLiteral("找不到欄位：NOPE");
        QTest::addRow("%s closed master", qPrintable(b)) << b << "closed" << msg(Msg::DataSetClosed);
        QTest::addRow("%s handler raises", qPrintable(b)) << b << "handler" << QStringLiteral("no extra text");
    }
}

void tst_Zt3SqlBuilder::resyncFailsBeforeTouchingAnything()
{
    QFETCH(QString, backend);
    QFETCH(QString, failure);
    QFETCH(QString, message);
    MasterDetail t(backend, QStringLiteral("resync_fail"));
    const QStringList sql = t.detail->SQL()->strings();
    // The ids are collected before Last() and compared again only after the record number has been
    // checked, so collecting them cannot disturb the position test.
    const QList<int> rows = t.detailIds();
    t.detail->dataSet()->Last();
    const int recNo = t.detail->dataSet()->RecNo();
    // Each branch spoils one condition for the link. The final branch covers the handler case,
    // whose exception must arrive with its own message.
    if (failure == QLatin1String("list"))
        t.detail->setMasterFields(QStringLiteral("NO"));
    else if (failure == QLatin1String("unknown"))
        t.detail->setMasterFields(QStringLiteral("NO;NOPE"));
    else if (failure == QLatin1String("closed"))
        t.master->Close();
    else
        t.detail->setOnResyncLink([](QObject *, QString &) { throw EInvalidOperation(QStringLiteral("no extra text")); });
    CursorLog cursor;

    try {
        t.detail->ResyncLink(t.master.get());
        QFAIL("ResyncLink did not fail");
    } catch (const Exception &e) {
        QCOMPARE(e.message(), message);
        if (failure == QLatin1String("list"))
            QCOMPARE(e.className(), "EListError");
        else if (failure != QLatin1String("handler"))
            QCOMPARE(e.className(), "EDatabaseError");
    }
    // Exactly one on and one off: the cursor has to be switched back even though an exception
    // leaves ResyncLink.
    QCOMPARE(cursor.changes, (QList<bool>{true, false}));
    QVERIFY(!busycursor::isBusy());
    QCOMPARE(t.detail->SQL()->strings(), sql);
    QCOMPARE(t.detail->dataSet()->sqlLines(), sql);
    QVERIFY(t.detail->Active());
    QCOMPARE(t.detail->dataSet()->RecNo(), recNo);
    QCOMPARE(t.detailIds(), rows);
}

// Here the failure comes from the database. The added condition names an unknown column, which
// shows only when the finished statement is opened, after the old text has been replaced.
void tst_Zt3SqlBuilder::resyncFailingOpenKeepsTheNewText()
{
    QFETCH(QString, backend);
    MasterDetail t(backend, QStringLiteral("resync_open"));
    t.detail->setOnResyncLink([](QObject *, QString &extra) { extra = QStringLiteral("AND NOSUCHCOLUMN = 1"); });
    CursorLog cursor;
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.detail->ResyncLink(t.master.get()));
    QCOMPARE(cursor.changes, (QList<bool>{true, false}));
    QCOMPARE(t.detail->SQL()->strings(),
             QStringList{QStringLiteral("SELECT * FROM D\r\nWHERE 1=1 AND MNO = '0815' AND MKIND = 3 AND NOSUCHCOLUMN = 1")});
    // Unlike the earlier failures, this one leaves the detail closed: the old result is gone and
    // the new statement gave none.
    QVERIFY(!t.detail->Active());
    QCOMPARE(t.detail->DataMode(), cmInactive);
}

// A master whose numeric link field is null opens its detail on the rows
// whose link column is null too, on both databases.
void tst_Zt3SqlBuilder::resyncOnANullMasterNumber()
{
    QFETCH(QString, backend);
    Site site(backend, QStringLiteral("resync_null"));
    createMasterDetail(site.db());
    exec(site.db(), QStringLiteral("CREATE TABLE mn (no VARCHAR(10) PRIMARY KEY, kind INTEGER, rate FLOAT)"));
    exec(site.db(), QStringLiteral("INSERT INTO mn VALUES ('0815', NULL, NULL)"));
    exec(site.db(), QStringLiteral("INSERT INTO d VALUES (6, '0815', NULL), (7, 'X', NULL)"));
    auto master = makeCore(QStringLiteral("Master"), site.server.get(), QStringLiteral("SELECT * FROM mn"));
    auto detail = makeCore(QStringLiteral("Detail"), site.server.get(), QStringLiteral("SELECT * FROM d"));
    detail->setMaster(master.get());
    detail->setMasterFields(QStringLiteral("NO;KIND"));
    detail->setLinkFields(QStringLiteral("MNO;MKIND"));
    master->Open();
    QVERIFY(master->dataSet()->FieldByName(QStringLiteral("KIND"))->isNull());

    detail->ResyncLink(master.get());

    QCOMPARE(detail->SQL()->strings(),
             QStringList{QStringLiteral("SELECT * FROM d\r\nWHERE 1=1 AND MNO = '0815' AND MKIND IS NULL")});
    QVERIFY(detail->Active());
    QCOMPARE(ids(detail->dataSet()), QList<int>{6});

    // An ordering comparison with a null value is valid SQL that holds for
    // no row.
    TSQLScript bigger;
    bigger.Command = scBig;
    const QString condition =
        bigger.BuildCondition(QStringLiteral("MKIND"), master->dataSet()->FieldByName(QStringLiteral("RATE")));
    QCOMPARE(condition, QStringLiteral(" AND MKIND > NULL"));
    detail->setSQL({QStringLiteral("SELECT * FROM d WHERE 1=1") + condition});
    detail->Open();
    QCOMPARE(ids(detail->dataSet()), QList<int>{});
}

// Runs with a core application and no graphical one, so the tests need no display.
QTEST_GUILESS_MAIN(tst_Zt3SqlBuilder)
#include "tst_zt3sqlbuilder.moc"
