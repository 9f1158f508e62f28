// Small helpers of the data tests: the backend column, statements run on a
// server database, and the tables the tests share, in the dialect of each
// backend.
#pragma once

#include "TestDatabases.h"
#include "data/sql/ServerDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace datatest {

inline void addBackends()
{
    QTest::addColumn<QString>("backend");
    for (const QString &b : testdb::backends())
        QTest::newRow(qPrintable(b)) << b;
}

inline bool isPostgres(ServerDatabase *db)
{
    return db->driverName() == QLatin1String("QPSQL");
}

// Runs a statement of the test's own; a failure fails the test.
inline void exec(ServerDatabase *db, const QString &sql)
{
    QSqlQuery q(db->database());
    if (!q.exec(sql))
        QFAIL(qPrintable(QStringLiteral("%1: %2").arg(sql, q.lastError().text())));
}

inline QVariant scalar(ServerDatabase *db, const QString &sql)
{
    QSqlQuery q(db->database());
    if (!q.exec(sql) || !q.next()) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return QVariant();
    }
    return q.value(0);
}

// item: a key the database assigns, a unique code, and one column of
// each common type.
inline void createItems(ServerDatabase *db, int rows)
{
    if (isPostgres(db))
        exec(db, QStringLiteral("CREATE TABLE item (id SERIAL PRIMARY KEY, code VARCHAR(10) NOT NULL UNIQUE, "
                                "name VARCHAR(40), qty INTEGER, price DOUBLE PRECISION, made DATE, note TEXT)"));
    else
        exec(db, QStringLiteral("CREATE TABLE item (id INTEGER PRIMARY KEY, code VARCHAR(10) NOT NULL UNIQUE, "
                                "name VARCHAR(40), qty INTEGER, price REAL, made DATE, note TEXT)"));
    for (int i = 1; i <= rows; ++i)
        exec(db, QStringLiteral("INSERT INTO item (id, code, name, qty, price, made) VALUES "
                                "(%1, 'C%1', '品名%1', %1, %1.5, '2024-01-%2')")
                     .arg(i)
                     .arg(1 + (i - 1) % 28, 2, 10, QLatin1Char('0')));
    if (isPostgres(db) && rows > 0)
        exec(db, QStringLiteral("SELECT setval('item_id_seq', %1)").arg(rows));
}

} // namespace datatest
