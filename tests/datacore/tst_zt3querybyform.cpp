// Query-by-form from end to end on SQLite and PostgreSQL, driven through
// the navigator's own logic: the template record (with the query right
// alone), conditions from two controls' links, the navigator's two tail
// lines, the open and the rows found. Then hostile values typed into the
// template: each stays inside its literal (also on a PostgreSQL database
// set to the old string rule), the query finds exactly the rows that match
// it, and every table is intact afterwards; a numeric field takes numbers
// only, and one that is no finite number stops the query with a clear error.
#include "RemoteTestKit.h"

#include "navigator/NavigatorLogic.h"

#include <QTest>

using namespace rtest;

namespace {

// A control taking part in query-by-form: when its field in the template
// holds a value, it gives one condition on its column.
struct QueryControl {
    TCoreDataLink link;
    TSQLScript script;
    QString column;

    QueryControl(TZrCore *core, const QString &col, TSQLComm command) : column(col)
    {
        script.Command = command;
        link.OnGetQuerySQL = [this](TCoreDataLink *sender, QString &sql) {
            auto *core = static_cast<TZrCore *>(sender->Core());
            Field *field = core->dataSet()->FieldByName(column);
            if (!field->isNull())
                sql = script.BuildCondition(column, field);
        };
        link.SetCore(core);
    }
};

// A form with a core on `sql`, a user, the navigator bound to the core,
// and controls for the columns name, qty and price.
struct Form {
    TCustomUSER user;
    std::unique_ptr<TZrCore> core;
    NavigatorLogic nav;
    QueryControl name, qty, price;

    Form(Connection *server, const QString &sql, TSQLComm nameCommand)
        : core(makeCore(QStringLiteral("Core"), server, sql)),
          name(core.get(), QStringLiteral("name"), nameCommand), qty(core.get(), QStringLiteral("qty"), scBigEqual),
          price(core.get(), QStringLiteral("price"), scEqual)
    {
        core->setUSERMan(&user);
        core->Open();
        nav.bindCore(core.get());
    }
    TZrQuery *q() const { return core->dataSet(); }
    void enterQuery()
    {
        nav.ClickButton(tbbEnterQuery);
        QCOMPARE(nav.DBMode(), dmQuery);
        QCOMPARE(core->DataMode(), cmQuery);
        QCOMPARE(q()->State(), dsInsert);
    }
};

void createItems(ServerDatabase *db, bool postgres)
{
    exec(db, QStringLiteral("CREATE TABLE item (id INTEGER PRIMARY KEY, code VARCHAR(10) NOT NULL UNIQUE, "
                            "name VARCHAR(40), qty INTEGER, price %1, made DATE)")
                 .arg(postgres ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL")));
    exec(db, QStringLiteral("INSERT INTO item VALUES (1, 'C1', '品名甲', 5, 1.5, '2024-01-01'), "
                            "(2, 'C2', '品名乙', 2, 2.5, '2024-01-05'), (3, 'C3', '其他', 9, 3.5, '2024-01-09'), "
                            "(4, 'C4', '品名丙', 7, 4.5, '2024-01-02'), (5, 'C5', '品名丁', 3, 5.5, '2024-01-10')"));
}

// The names the hostile values are tried against, by id from 1.
const QStringList kVictims = {
    QStringLiteral("O'Brien"),
    QStringLiteral("O'Brien Jr"),
    QStringLiteral("'; DROP TABLE x; --"),
    QStringLiteral("\\'"),
    QStringLiteral("ab\\"),
    QStringLiteral("50%"),
    QStringLiteral("50 units"),
    QStringLiteral("a_c"),
    QStringLiteral("abc"),
    QStringLiteral("O＇Brien"),
    QStringLiteral("한글"),
    QStringLiteral("a\"b"),
    QStringLiteral("a?b:c"),
    QStringLiteral("x/*y"),
    QStringLiteral("line;\r\nDELETE FROM victim"),
    QStringLiteral("plain"),
    QStringLiteral("x\\' OR 1=1 --"),
};

// victim (the names above, with qty = id) and x, the table a value tries to drop.
void createVictims(ServerDatabase *db, bool postgres)
{
    exec(db, QStringLiteral("CREATE TABLE victim (id INTEGER PRIMARY KEY, code VARCHAR(10) NOT NULL, "
                            "name VARCHAR(40), qty INTEGER, price %1)")
                 .arg(postgres ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL")));
    exec(db, QStringLiteral("CREATE TABLE x (id INTEGER PRIMARY KEY)"));
    exec(db, QStringLiteral("INSERT INTO x VALUES (1)"));
    QSqlQuery insert(db->database());
    insert.prepare(QStringLiteral("INSERT INTO victim (id, code, name, qty) VALUES (?, ?, ?, ?)"));
    for (int i = 0; i < kVictims.size(); ++i) {
        insert.bindValue(0, i + 1);
        insert.bindValue(1, QStringLiteral("C%1").arg(i + 1));
        insert.bindValue(2, kVictims.at(i));
        insert.bindValue(3, i + 1);
        if (!insert.exec())
            QFAIL(qPrintable(insert.lastError().text()));
    }
}

QList<int> sortedIds(DataSet *ds)
{
    QList<int> found = ids(ds);
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

class tst_Zt3QueryByForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void endToEnd_data() { addBackends(); }
    void endToEnd();
    void hostileValuesMatchOnlyAsLiteralText_data();
    void hostileValuesMatchOnlyAsLiteralText();
    void numericFieldsTakeNumbersOnly_data() { addBackends(); }
    void numericFieldsTakeNumbersOnly();
};

void tst_Zt3QueryByForm::endToEnd()
{
    QFETCH(QString, backend);
    Site site(backend, QStringLiteral("qbf"));
    createItems(site.db(), site.postgres());
    Form form(site.server.get(), QStringLiteral("SELECT * FROM item"), scLIKE);
    form.user.Role()->setRights(TUserRights(urQuery));  // the template insert needs no more
    form.nav.setQueryParam(QStringLiteral(" AND made >= '2024-01-02'"));
    form.nav.OnQueryParam = [](QObject *, QString &param) {
        QVERIFY(param.isEmpty());
        param = QStringLiteral("ORDER BY id DESC");
    };

    form.enterQuery();
    form.q()->FieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("品名"));
    form.q()->FieldByName(QStringLiteral("qty"))->setAsString(QStringLiteral("3"));
    form.nav.ClickButton(tbbExecQuery);

    QCOMPARE(form.core->SQL()->strings(),
             (QStringList{"SELECT * FROM item\r\n WHERE 1=1", " AND name LIKE '品名%'", " AND qty >= 3",
                          " AND made >= '2024-01-02'", "ORDER BY id DESC"}));
    QCOMPARE(form.nav.DBMode(), dmBrowse);
    QCOMPARE(form.core->DataMode(), cmBrowse);
    QVERIFY(form.core->Active());
    QCOMPARE(form.q()->State(), dsBrowse);
    QVERIFY(!(form.core->Bof() && form.core->Eof()));  // rows found
    QCOMPARE(ids(form.q()), (QList<int>{5, 4}));

    // Nothing typed: only the tail lines restrict. The text before the
    // first WHERE is the select again, with the blank before that WHERE.
    form.enterQuery();
    form.nav.ClickButton(tbbExecQuery);
    QCOMPARE(form.core->SQL()->strings(),
             (QStringList{"SELECT * FROM item\r\n  WHERE 1=1", " AND made >= '2024-01-02'", "ORDER BY id DESC"}));
    QCOMPARE(ids(form.q()), (QList<int>{5, 4, 3, 2}));
    QCOMPARE(scalar(site.db(), QStringLiteral("SELECT COUNT(*) FROM item")).toInt(), 5);
}

void tst_Zt3QueryByForm::hostileValuesMatchOnlyAsLiteralText_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("oldStrings");   // the database set to standard_conforming_strings off
    QTest::addColumn<QString>("value");
    QTest::addColumn<QList<int>>("equal");  // the ids a query by "=" finds
    QTest::addColumn<QList<int>>("like");   // by the prefix match on SQLite
    QTest::addColumn<QList<int>>("likePg"); // and on PostgreSQL, where "\" escapes in a LIKE pattern

    struct Row {
        const char *name;
        int victim;  // the value is this victim's name
        QList<int> like, likePg;
    };
    const QList<Row> rows = {
        {"apostrophe", 1, {1, 2}, {1, 2}},
        {"statement after a quote", 3, {3}, {3}},
        {"backslash quote", 4, {4}, {3}},
        {"backslash at the end", 5, {5}, {}},
        {"percent", 6, {6, 7}, {6, 7}},
        {"underscore", 8, {8, 9}, {8, 9}},
        {"full-width apostrophe", 10, {10}, {10}},
        {"not in cp950", 11, {11}, {11}},
        {"double quote before a parameter", 12, {12}, {12}},
        {"placeholders", 13, {13}, {13}},
        {"comment start", 14, {14}, {14}},
        {"second statement on a new line", 15, {15}, {15}},
        {"backslash quote, then a condition", 17, {17}, {}},
    };
    struct Db {
        QString backend;
        bool oldStrings;
        const char *tag;
    };
    const QList<Db> dbs = {{"QSQLITE", false, "QSQLITE"}, {"QPSQL", false, "QPSQL"}, {"QPSQL", true, "QPSQL old strings"}};
    for (const Db &db : dbs)
        for (const Row &r : rows)
            QTest::addRow("%s %s", db.tag, r.name)
                << db.backend << db.oldStrings << kVictims.at(r.victim - 1) << QList<int>{r.victim} << r.like << r.likePg;
}

void tst_Zt3QueryByForm::hostileValuesMatchOnlyAsLiteralText()
{
    QFETCH(QString, backend);
    QFETCH(bool, oldStrings);
    QFETCH(QString, value);
    QFETCH(QList<int>, equal);
    QFETCH(QList<int>, like);
    QFETCH(QList<int>, likePg);

    const testdb::DatabaseInfo info = testdb::createDatabase(backend, QStringLiteral("hostile"));
    const bool postgres = backend == QLatin1String("QPSQL");
    if (oldStrings) {
        std::unique_ptr<ServerDatabase> admin(testdb::openDatabase(info, QStringLiteral("admin")));
        exec(admin.get(),
             QStringLiteral("ALTER DATABASE \"%1\" SET standard_conforming_strings = off").arg(info.databaseName));
    }
    auto server = connectDesk(info);
    createVictims(server->database(), postgres);
    if (postgres)
        QCOMPARE(scalar(server->database(), QStringLiteral("SHOW standard_conforming_strings")).toString(),
                 QStringLiteral("on"));

    for (TSQLComm command : {scEqual, scLIKE}) {
        Form form(server.get(), QStringLiteral("SELECT * FROM victim"), command);
        // A parameter after the conditions, as a form's tail may have one.
        form.nav.setQueryParam(QStringLiteral(" AND qty <= :MAXQTY"));
        form.core->setBeforeOpen([](DataSet *ds) {
            static_cast<TZrQuery *>(ds)->params().ParamByName(QStringLiteral("MAXQTY")).setValue(100);
        });
        form.enterQuery();
        form.q()->FieldByName(QStringLiteral("name"))->setAsString(value);
        form.nav.ClickButton(tbbExecQuery);

        QString quoted = value;
        quoted.replace(QLatin1Char('\''), QLatin1String("''"));
        const QString condition = command == scEqual ? QStringLiteral(" AND name = '%1'").arg(quoted)
                                                     : QStringLiteral(" AND name LIKE '%1%'").arg(quoted);
        QCOMPARE(form.core->SQL()->strings().at(1), condition);
        const QList<int> expected = command == scEqual ? equal : (postgres ? likePg : like);
        QCOMPARE(sortedIds(form.q()), expected);
    }
    QCOMPARE(scalar(server->database(), QStringLiteral("SELECT COUNT(*) FROM victim")).toInt(), int(kVictims.size()));
    QCOMPARE(scalar(server->database(), QStringLiteral("SELECT COUNT(*) FROM x")).toInt(), 1);
    // What was written with bound values is what another connection reads.
    std::unique_ptr<ServerDatabase> other(testdb::openDatabase(info, QStringLiteral("other")));
    QSqlQuery names(other->database());
    QVERIFY(names.exec(QStringLiteral("SELECT name FROM victim ORDER BY id")));
    QStringList stored;
    while (names.next())
        stored.append(names.value(0).toString());
    QCOMPARE(stored, kVictims);
}

void tst_Zt3QueryByForm::numericFieldsTakeNumbersOnly()
{
    QFETCH(QString, backend);
    Site site(backend, QStringLiteral("qbf_numbers"));
    createVictims(site.db(), site.postgres());
    Form form(site.server.get(), QStringLiteral("SELECT * FROM victim"), scEqual);
    form.enterQuery();
    Field *qty = form.q()->FieldByName(QStringLiteral("qty"));
    for (const char *typed : {"1 OR 1=1", "1; DROP TABLE x", "0x10", "1e3"})
        QVERIFY_THROWS_EXCEPTION(EConvertError, qty->setAsString(QLatin1String(typed)));
    QVERIFY(qty->isNull());
    qty->setAsString(QStringLiteral(" 14 "));
    form.nav.ClickButton(tbbExecQuery);
    QCOMPARE(form.core->SQL()->strings().at(1), QStringLiteral(" AND qty >= 14"));
    QCOMPARE(sortedIds(form.q()), (QList<int>{14, 15, 16, 17}));

    // A float that is no number stops the query before the SQL changes.
    form.enterQuery();
    const QStringList sql = form.core->SQL()->strings();
    form.q()->FieldByName(QStringLiteral("price"))->setAsString(QStringLiteral("inf"));
    try {
        form.nav.ClickButton(tbbExecQuery);
        QFAIL("a query on an infinite price ran");
    } catch (const EConvertError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("price")), qPrintable(e.message()));
    }
    QCOMPARE(form.core->SQL()->strings(), sql);
    QCOMPARE(form.nav.DBMode(), dmQuery);
    QCOMPARE(form.q()->State(), dsInsert);  // the template is still there to correct
    QCOMPARE(scalar(site.db(), QStringLiteral("SELECT COUNT(*) FROM x")).toInt(), 1);
}

QTEST_GUILESS_MAIN(tst_Zt3QueryByForm)
#include "tst_zt3querybyform.moc"
