// What the SQL provider reads from a statement before it opens a cursor:
// a query or not, and whether its rows are the rows of one table. Also the
// 16-bit codes of PostgreSQL's SQLSTATEs.
#include "data/sql/SqlErrors.h"
#include "data/sql/SqlSelect.h"

#include <QTest>

class tst_SqlSelect : public QObject {
    Q_OBJECT
private slots:
    void analyzeFindsSingleTableQueries_data();
    void analyzeFindsSingleTableQueries();
    void sqlStateCode_data();
    void sqlStateCode();
    void databaseErrorsNeverReadAsProviderCodes_data();
    void databaseErrorsNeverReadAsProviderCodes();
};

void tst_SqlSelect::analyzeFindsSingleTableQueries_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("isQuery");
    QTest::addColumn<bool>("singleTable");
    QTest::addColumn<QString>("table");

    QTest::newRow("star") << "SELECT * FROM item" << true << true << "item";
    QTest::newRow("lines joined with CR LF") << "SELECT *\r\nFROM item\r\nWHERE id > 1\r\n" << true << true << "item";
    QTest::newRow("columns, alias, qualifier") << "select a, b AS x, t.c FROM t WHERE a = 'FROM x, y'" << true << true << "t";
    QTest::newRow("schema and table alias") << "SELECT i.* FROM public.item i ORDER BY id" << true << true << "public.item";
    QTest::newRow("quoted names") << "SELECT \"Name\" FROM \"Items\"" << true << true << "\"Items\"";
    QTest::newRow("parameter") << "SELECT name FROM t WHERE name = :name" << true << true << "t";
    QTest::newRow("subquery in WHERE") << "SELECT a FROM t WHERE b IN (SELECT b FROM u GROUP BY b)" << true << true << "t";
    QTest::newRow("comment and semicolon") << "SELECT * FROM t -- a, b\n WHERE a = 1;" << true << true << "t";
    QTest::newRow("FOR UPDATE") << "SELECT * FROM t FOR UPDATE" << true << true << "t";
    QTest::newRow("literal with keywords") << "SELECT * FROM t WHERE note = 'it''s; DELETE'" << true << true << "t";

    QTest::newRow("join") << "SELECT * FROM a JOIN b ON a.id = b.id" << true << false << "";
    QTest::newRow("comma join") << "SELECT * FROM a, b" << true << false << "";
    QTest::newRow("expression") << "SELECT a + 1 FROM t" << true << false << "";
    QTest::newRow("aggregate") << "SELECT COUNT(*) FROM t" << true << false << "";
    QTest::newRow("literal column") << "SELECT NULL FROM t" << true << false << "";
    QTest::newRow("distinct") << "SELECT DISTINCT a FROM t" << true << false << "";
    QTest::newRow("group by") << "SELECT a FROM t GROUP BY a" << true << false << "";
    QTest::newRow("union") << "SELECT a FROM t UNION SELECT a FROM u" << true << false << "";
    QTest::newRow("other table's column") << "SELECT x.a FROM t" << true << false << "";
    QTest::newRow("no table") << "SELECT 1" << true << false << "";
    QTest::newRow("derived table") << "SELECT * FROM (SELECT * FROM t) d" << true << false << "";
    QTest::newRow("with") << "WITH d AS (SELECT * FROM t) SELECT * FROM d" << true << false << "";

    QTest::newRow("delete") << "DELETE FROM t" << false << false << "";
    QTest::newRow("update") << "UPDATE t SET a = 1" << false << false << "";
    QTest::newRow("two statements") << "SELECT * FROM t; DELETE FROM t" << false << false << "";
    QTest::newRow("writing CTE") << "WITH d AS (DELETE FROM t RETURNING *) SELECT * FROM d" << false << false << "";
    QTest::newRow("pragma") << "PRAGMA table_info(t)" << false << false << "";
    QTest::newRow("open quote") << "SELECT * FROM t WHERE a = 'x" << false << false << "";
    QTest::newRow("empty") << "  " << false << false << "";
}

void tst_SqlSelect::analyzeFindsSingleTableQueries()
{
    QFETCH(QString, sql);
    QFETCH(bool, isQuery);
    QFETCH(bool, singleTable);
    QFETCH(QString, table);
    const sqlselect::Analysis a = sqlselect::analyze(sql);
    QCOMPARE(a.isQuery, isQuery);
    QCOMPARE(a.singleTable, singleTable);
    if (singleTable)
        QCOMPARE(a.tableText, table);
    else if (isQuery)
        QVERIFY(!a.reason.isEmpty());
}

void tst_SqlSelect::sqlStateCode_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("code");
    QTest::newRow("foreign key") << "23503" << 23503;
    QTest::newRow("not null") << "23502" << 23502;
    QTest::newRow("serialization") << "40001" << 40001;
    QTest::newRow("connection class") << "08006" << 8006;
    QTest::newRow("letter in the state") << "42P01" << 60000 + 36 * 4 + 2;
    QTest::newRow("deadlock") << "40P01" << 60000 + 36 * 4 + 0;
    QTest::newRow("digits above 59999") << "72000" << 60000 + 36 * 7 + 2;
    QTest::newRow("internal error") << "XX000" << 60000 + 36 * 33 + 33;
    QTest::newRow("none") << "" << 65535;
    QTest::newRow("not a state") << "2350" << 65535;
}

void tst_SqlSelect::sqlStateCode()
{
    QFETCH(QString, state);
    QFETCH(int, code);
    QCOMPARE(int(sqlerrors::sqlStateCode(state)), code);
}

// A database error never reads as one of the codes the provider gives what
// it found itself (changed by another desk 1, duplicate key 9729 and 9996).
void tst_SqlSelect::databaseErrorsNeverReadAsProviderCodes_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("native");
    QTest::addColumn<int>("code");
    QTest::newRow("SQLite generic error") << "QSQLITE" << "1" << 65535;
    QTest::newRow("SQLite check constraint") << "QSQLITE" << "275" << 275;
    QTest::newRow("SQLite trigger abort") << "QSQLITE" << "1811" << 1811;
    QTest::newRow("SQLite no code") << "QSQLITE" << "" << 65535;
    QTest::newRow("SQLite 9729") << "QSQLITE" << "9729" << 65535;
    QTest::newRow("PostgreSQL check") << "QPSQL" << "23514" << 23514;
    QTest::newRow("PostgreSQL letters") << "QPSQL" << "42P01" << 60000 + 36 * 4 + 2;
}

void tst_SqlSelect::databaseErrorsNeverReadAsProviderCodes()
{
    QFETCH(QString, driver);
    QFETCH(QString, native);
    QFETCH(int, code);
    {
        const QSqlDatabase db = QSqlDatabase::addDatabase(driver, QStringLiteral("refusal"));
        const QSqlError error(QStringLiteral("driver text"), QStringLiteral("database text"),
                              QSqlError::StatementError, native);
        QCOMPARE(int(sqlerrors::refusalCode(db, error)), code);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("refusal"));
}

QTEST_GUILESS_MAIN(tst_SqlSelect)
#include "tst_sqlselect.moc"
