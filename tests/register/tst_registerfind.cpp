// Query by form on the register, headless, on SQLite and PostgreSQL: a
// text field matches by prefix, where % and _ keep their meaning as the
// wildcards of query by form and everything else typed (quotes, semicolons,
// backslashes, comment marks, placeholders, letter case) is just text; the
// key matches by "="; nothing typed changes what the SQL does, so every
// table is intact afterwards. A prefix match of an indexed field is found
// through its index.
#include "RegisterTestKit.h"

#include "data/Field.h"

#include <QTest>

using namespace regtest;

namespace {

// The applicants' names, application i + 1 for names[i].
const QStringList kNames = {
    QStringLiteral("O'Brien"),
    QStringLiteral("O'Brien Jr"),
    QStringLiteral("'; DROP TABLE rvx_item; --"),
    QStringLiteral("\\'"),
    QStringLiteral("ab\\"),
    QStringLiteral("50%"),
    QStringLiteral("50 units"),
    QStringLiteral("a_c"),
    QStringLiteral("abc"),
    QStringLiteral("x\\' OR 1=1 --"),
    QStringLiteral("a\"b"),
    QStringLiteral("a?b:c"),
    QStringLiteral("x/*y"),
    QStringLiteral("ABC"),
    QStringLiteral("示範貿易"),
};

} // namespace

class tst_RegisterFind : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void typedTextIsData_data();
    void typedTextIsData();
    void keysAndOtherFields_data() { addBackends(); }
    void keysAndOtherFields();
    void prefixFindUsesTheIndex_data();
    void prefixFindUsesTheIndex();

private:
    // One site per backend, with the applications of kNames, by backend.
    QHash<QString, Site *> m_sites;
    // The key at index i belongs to kNames[i], because the files are registered in that order. The
    // expected results are looked up by this index.
    QHash<QString, QList<qint64>> m_keys;
};

void tst_RegisterFind::initTestCase()
{
    for (const QString &backend : testdb::backends()) {
        auto *site = new Site(backend, QStringLiteral("find"));
        m_sites.insert(backend, site);
        auto dm = site->desk();
        for (int i = 0; i < kNames.size(); ++i) {
            // The files are called n0.RVX to n14.RVX, and the search by source_file further down
            // relies on these names.
            const QString path = exampleWith(*site, QStringLiteral("n%1.RVX").arg(i), [i](ApplicationData &a) {
                a.header[headerIndex(QStringLiteral("appl_name"))] = kNames.at(i);
                // The number is padded to five digits, so application 6 gets AANB901234500006 and
                // every application has a different value.
                a.header[headerIndex(QStringLiteral("imp_appl_cust"))] = QStringLiteral("AANB9012345%1").arg(i, 5, 10, QLatin1Char('0'));
            });
            m_keys[backend].append(dm->RegisterFile(path));
        }
    }
}

void tst_RegisterFind::cleanupTestCase()
{
    // The hash holds plain pointers, so the sites, with their temporary directories, are deleted
    // here.
    qDeleteAll(m_sites);
}

void tst_RegisterFind::typedTextIsData_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("found");  // positions in kNames, from 1

    // Filled by a lambda that is called at once, so the list follows kNames when names are added.
    const QList<int> all = [] {
        QList<int> n;
        for (int i = 1; i <= kNames.size(); ++i)
            n.append(i);
        return n;
    }();
    struct Row {
        const char *name;
        QString typed;
        QList<int> found;
    };
    // Matching starts at the first character. A lone backslash finds only entry 4, not entry 5,
    // which ends with one; "a" finds the five names with a small a in front but not ABC; and "_"
    // finds all because each name has at least one character.
    const QList<Row> rows = {
        {"apostrophe", QStringLiteral("O'Brien"), {1, 2}},
        {"statement after a quote", QStringLiteral("'; DROP"), {3}},
        {"backslash quote", QStringLiteral("\\'"), {4}},
        {"backslash alone", QStringLiteral("\\"), {4}},
        {"backslash at the end", QStringLiteral("ab\\"), {5}},
        {"percent is a wildcard", QStringLiteral("50%"), {6, 7}},
        {"percent alone", QStringLiteral("%"), all},
        {"underscore is a wildcard", QStringLiteral("a_c"), {8, 9}},
        {"underscore alone", QStringLiteral("_"), all},
        {"backslash quote, then a condition", QStringLiteral("x\\' OR 1=1 --"), {10}},
        {"double quote", QStringLiteral("a\"b"), {11}},
        {"placeholders", QStringLiteral("a?b:c"), {12}},
        {"comment start", QStringLiteral("x/*"), {13}},
        {"letter case matters", QStringLiteral("a"), {5, 8, 9, 11, 12}},
        {"capitals", QStringLiteral("AB"), {14}},
        {"Chinese prefix", QStringLiteral("示範"), {15}},
        {"nothing matches", QStringLiteral("zz"), {}},
        {"empty: no condition", QString(), all},
    };
    // The backend is part of the row name, so a failure tells which database it came from.
    for (const QString &b : testdb::backends())
        for (const Row &r : rows)
            QTest::addRow("%s %s", qPrintable(b), r.name) << b << r.typed << r.found;
}

void tst_RegisterFind::typedTextIsData()
{
    QFETCH(QString, backend);
    QFETCH(QString, typed);
    QFETCH(QList<int>, found);
    Site &site = *m_sites.value(backend);
    auto dm = site.desk();

    QList<qint64> expected;
    for (int n : found)
        expected.append(m_keys.value(backend).at(n - 1));
    QCOMPARE(dm->Find({{QStringLiteral("appl_name"), typed}}), expected);
    // The master holds what was found, in key order.
    QCOMPARE(dm->coreApplication()->dataSet()->RecordCount(), expected.size());
    if (!expected.isEmpty())
        QCOMPARE(dm->CurrentKey(), expected.first());

    QCOMPARE(site.count(regschema::kApplicationTable), kNames.size());
    QCOMPARE(site.count(regschema::kItemTable), kNames.size());
    if (!site.postgres())  // PostgreSQL keeps no user table
        QCOMPARE(site.count(regschema::kUserTable), 0);
}

void tst_RegisterFind::keysAndOtherFields()
{
    QFETCH(QString, backend);
    Site &site = *m_sites.value(backend);
    const QList<qint64> &keys = m_keys[backend];
    auto dm = site.desk();

    QCOMPARE(dm->Find({{QStringLiteral("app_key"), QString::number(keys.at(2))}}), QList<qint64>{keys.at(2)});
    // An exact value works in a prefix search too. In the next check "50" alone would find
    // applications 5 and 6, and the customer number leaves only 6.
    QCOMPARE(dm->Find({{QStringLiteral("imp_appl_cust"), QStringLiteral("AANB901234500001")}}), QList<qint64>{keys.at(1)});
    // Two conditions: both must hold.
    QCOMPARE(dm->Find({{QStringLiteral("appl_name"), QStringLiteral("50")}, {QStringLiteral("imp_appl_cust"), QStringLiteral("AANB901234500006")}}),
             QList<qint64>{keys.at(6)});
    // As a prefix, n1 covers n1.RVX and also n10.RVX to n14.RVX, six files in all.
    QCOMPARE(dm->Find({{QStringLiteral("source_file"), QStringLiteral("n1")}}), (QList<qint64>{keys.at(1), keys.at(10), keys.at(11), keys.at(12), keys.at(13), keys.at(14)}));
    // Both values come from the worked example and were not changed for any application, so all of
    // them match.
    QCOMPARE(dm->Find({{QStringLiteral("kind"), QStringLiteral("2")}, {QStringLiteral("return_code"), QStringLiteral("4")}}), keys);

    // A key is a number; a field that is not searchable is named.
    for (const char *typed : {"1 OR 1=1", "1; DELETE FROM rvx_item", "0x10"})
        QVERIFY_THROWS_EXCEPTION(ERegisterUsage, dm->Find({{QStringLiteral("app_key"), QLatin1String(typed)}}));
    try {
        // A placeholder can stand for a value but not for a column name, so an unknown field has
        // to be refused before any SQL is built from it.
        dm->Find({{QStringLiteral("appl_name; DROP TABLE rvx_user"), QStringLiteral("x")}});
        QFAIL("an unknown field was searched");
    } catch (const ERegisterUsage &e) {
        // The message names the field exactly as it was given.
        QCOMPARE(e.message(), QStringLiteral("沒有可查詢的欄位「appl_name; DROP TABLE rvx_user」"));
    }
    // Still a working desk afterwards.
    QCOMPARE(dm->coreApplication()->DataMode(), cmBrowse);
    // The refused searches left the desk usable: abc is found at index 8, and ABC at index 13 is
    // not.
    QCOMPARE(dm->Find({{QStringLiteral("appl_name"), QStringLiteral("abc")}}), QList<qint64>{keys.at(8)});
    QCOMPARE(site.count(regschema::kApplicationTable), kNames.size());
    QCOMPARE(site.count(regschema::kItemTable), kNames.size());
}

void tst_RegisterFind::prefixFindUsesTheIndex_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    for (const QString &b : testdb::backends())
        for (const QString &field : regschema::indexedFields())
            QTest::addRow("%s %s", qPrintable(b), qPrintable(field))
                << b << field << (field == QLatin1String("appl_name") ? QStringLiteral("示範") : QStringLiteral("A"));
}

void tst_RegisterFind::prefixFindUsesTheIndex()
{
    // The plan of the statement query by form ran, on the desk's own
    // connection; PostgreSQL told to avoid a full scan where it has
    // another way, as it does on a large table.
    QFETCH(QString, backend);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    Site &site = *m_sites.value(backend);
    auto dm = site.desk();
    dm->Find({{field, typed}});
    const QString sql = dm->coreApplication()->SQL()->strings().join(QLatin1Char('\n'));
    QVERIFY2(sql.contains(QStringLiteral(" LIKE ")), qPrintable(sql));
    QSqlQuery q(dm->RemoteServer()->database()->database());
    if (site.postgres())
        QVERIFY(q.exec(QStringLiteral("SET enable_seqscan = off")));
    QVERIFY2(q.exec((site.postgres() ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) + sql),
             qPrintable(q.lastError().text()));
    QStringList plan;
    while (q.next())
        plan.append(q.value(site.postgres() ? 0 : 3).toString());
    if (site.postgres())
        QVERIFY(q.exec(QStringLiteral("RESET enable_seqscan")));
    const QString index = QStringLiteral("rvx_application_") + field;
    QVERIFY2(plan.join(QLatin1Char('\n')).contains(index), qPrintable(sql + QLatin1Char('\n') + plan.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(tst_RegisterFind)
#include "tst_registerfind.moc"
