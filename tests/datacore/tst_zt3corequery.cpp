// Query by form as the core's own operations, on SQLite and PostgreSQL:
// the order of their steps (template, links, SQL, busy cursor, open), the
// caller's tail lines, where an error stops them, and the cancel that
// swallows what the template and the end of the query raise.
#include "RemoteTestKit.h"

#include "platform/BusyCursor.h"

#include <QTest>

using namespace rtest;

namespace {

// A core on the table item with one query control on name (a prefix
// match), every step it takes logged in `steps`.
struct Desk {
    Site site;
    std::unique_ptr<TZrCore> core;
    TCoreDataLink link;
    QStringList steps;
    bool failCondition = false, failQueryEnd = false, failCancel = false;

    Desk(const QString &backend, const QString &name) : site(backend, name)
    {
        exec(site.db(), QStringLiteral("CREATE TABLE item (id INTEGER PRIMARY KEY, name VARCHAR(20), qty INTEGER)"));
        exec(site.db(), QStringLiteral("INSERT INTO item VALUES (1, 'ab', 5), (2, 'ac', 2), (3, 'b', 9)"));
        core = makeCore(QStringLiteral("Core"), site.server.get(), QStringLiteral("SELECT * FROM item"));
        link.OnQueryBegin = [this](TCoreDataLink *) { steps << "begin"; };
        link.OnQueryEnd = [this](TCoreDataLink *) {
            steps << "end";
            if (failQueryEnd)
                throw EInvalidOperation("end failed");
        };
        link.OnGetQuerySQL = [this](TCoreDataLink *, QString &sql) {
            steps << "conditions";
            if (failCondition)
                throw EConvertError("no condition");
            if (const Field *f = q()->FieldByName(QStringLiteral("name")); !f->isNull())
                sql = TSQLScript().BuildCondition(QStringLiteral("name"), f);
        };
        link.SetCore(core.get());
        core->setAfterInsert([this](DataSet *) { steps << "insert"; });
        core->setBeforeCancel([this](DataSet *) {
            steps << "cancel";
            if (failCancel)
                throw EInvalidOperation("cancel failed");
        });
        core->setBeforeClose([this](DataSet *) { steps << "close"; });
        core->setBeforeOpen([this](DataSet *) { steps << "open"; });
        busycursor::setHook([this](bool busy) { steps << (busy ? "busy" : "idle"); });
        core->Open();
        steps.clear();
    }
    ~Desk() { busycursor::setHook(nullptr); }
    TZrQuery *q() const { return core->dataSet(); }
    void typeName(const QString &text) { q()->FieldByName(QStringLiteral("name"))->setAsString(text); }
};

} // namespace

class tst_Zt3CoreQuery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void enterThenExecute_data() { addBackends(); }
    void enterThenExecute();
    void tailAskedForAtItsStep_data() { addBackends(); }
    void tailAskedForAtItsStep();
    void errorBeforeTheTemplateIsDropped_data() { addBackends(); }
    void errorBeforeTheTemplateIsDropped();
    void cancelQuery_data();
    void cancelQuery();
};

void tst_Zt3CoreQuery::enterThenExecute()
{
    QFETCH(QString, backend);
    Desk d(backend, QStringLiteral("corequery"));

    d.core->EnterQuery();
    QCOMPARE(d.steps, (QStringList{"insert", "begin"}));
    QCOMPARE(d.core->DataMode(), cmQuery);
    QCOMPARE(d.q()->State(), dsInsert);

    d.typeName(QStringLiteral("a"));
    d.steps.clear();
    d.core->ExecuteQuery(QStringList{QStringLiteral("AND qty > 1"), QString()});
    // Setting the SQL closes the dataset (which drops the template), so the
    // template's own cancel finds nothing left to cancel.
    QCOMPARE(d.steps, (QStringList{"busy", "conditions", "close", "idle", "end", "open"}));
    QCOMPARE(d.core->SQL()->strings(),
             (QStringList{"SELECT * FROM item\r\n WHERE 1=1", " AND name LIKE 'a%'", "AND qty > 1", ""}));
    QCOMPARE(d.core->DataMode(), cmBrowse);
    QCOMPARE(d.q()->State(), dsBrowse);
    QCOMPARE(ids(d.q()), (QList<int>{1, 2}));
}

// A navigator's OnQueryParam runs where the tail is asked for: after the
// core set its own lines, before the template goes.
void tst_Zt3CoreQuery::tailAskedForAtItsStep()
{
    QFETCH(QString, backend);
    Desk d(backend, QStringLiteral("corequery_tail"));
    d.core->EnterQuery();
    d.steps.clear();
    QStringList sqlSeen;
    d.core->ExecuteQuery([&] {
        d.steps << "tail";
        sqlSeen = d.core->SQL()->strings();
        return QStringList{QStringLiteral("ORDER BY id DESC")};
    });
    QCOMPARE(d.steps, (QStringList{"busy", "conditions", "close", "tail", "idle", "end", "open"}));
    QCOMPARE(sqlSeen, QStringList{"SELECT * FROM item\r\n WHERE 1=1"});
    QCOMPARE(ids(d.q()), (QList<int>{3, 2, 1}));
}

// An error while the conditions are built: the busy cursor is gone, the
// SQL and the dataset are untouched, the core stays in query mode with the
// template to correct; neither the end of the query nor the open runs.
void tst_Zt3CoreQuery::errorBeforeTheTemplateIsDropped()
{
    QFETCH(QString, backend);
    Desk d(backend, QStringLiteral("corequery_error"));
    d.core->EnterQuery();
    d.typeName(QStringLiteral("a"));
    const QStringList sql = d.core->SQL()->strings();
    d.steps.clear();
    d.failCondition = true;
    bool tailAsked = false;
    QVERIFY_THROWS_EXCEPTION(EConvertError, d.core->ExecuteQuery([&] {
        tailAsked = true;
        return QStringList();
    }));
    QCOMPARE(d.steps, (QStringList{"busy", "conditions", "idle"}));
    QVERIFY(!busycursor::isBusy());
    QVERIFY(!tailAsked);
    QCOMPARE(d.core->SQL()->strings(), sql);
    QCOMPARE(d.core->DataMode(), cmQuery);
    QCOMPARE(d.q()->State(), dsInsert);
    QCOMPARE(d.q()->FieldByName(QStringLiteral("name"))->asString(), QStringLiteral("a"));

    // Corrected, it runs.
    d.failCondition = false;
    d.core->ExecuteQuery(QStringList());
    QCOMPARE(ids(d.q()), (QList<int>{1, 2}));
}

// Leaving query mode swallows an error of the template's cancel (which then
// ends it: EndQuery does not run) and one of EndQuery.
void tst_Zt3CoreQuery::cancelQuery_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("failCancel");
    QTest::addColumn<bool>("failQueryEnd");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<TCoreMode>("mode");
    for (const QString &b : testdb::backends()) {
        QTest::addRow("%s template dropped", qPrintable(b))
            << b << false << false << QStringList{"cancel", "end"} << cmBrowse;
        QTest::addRow("%s end of query fails", qPrintable(b))
            << b << false << true << QStringList{"cancel", "end"} << cmQuery;
        QTest::addRow("%s cancel fails", qPrintable(b)) << b << true << false << QStringList{"cancel"} << cmQuery;
    }
}

void tst_Zt3CoreQuery::cancelQuery()
{
    QFETCH(QString, backend);
    QFETCH(bool, failCancel);
    QFETCH(bool, failQueryEnd);
    QFETCH(QStringList, steps);
    QFETCH(TCoreMode, mode);
    Desk d(backend, QStringLiteral("corequery_cancel"));
    d.core->EnterQuery();
    d.typeName(QStringLiteral("a"));
    d.steps.clear();
    d.failCancel = failCancel;
    d.failQueryEnd = failQueryEnd;
    d.core->CancelQuery();
    QCOMPARE(d.steps, steps);
    QCOMPARE(d.core->DataMode(), mode);
    QCOMPARE(d.q()->State(), failCancel ? dsInsert : dsBrowse);
    d.failCancel = false;
    d.q()->Cancel();
    QCOMPARE(ids(d.q()), (QList<int>{1, 2, 3}));  // nothing was queried or stored
}

QTEST_GUILESS_MAIN(tst_Zt3CoreQuery)
#include "tst_zt3corequery.moc"
