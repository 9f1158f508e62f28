// The statements of the SQL provider's resolver, and their cache: each is
// prepared once for the provider's life, by the update table's description
// and the record's shape (which columns are written, which originals are
// null), not once an apply, as a stack of saves of the same form writes
// the same shapes; so are the savepoint statements, and what the resolver
// makes of a description (its quoted column names). The resolver resets
// every statement it used when its apply is over. GUI thread only.
#pragma once

#include "data/Provider.h"
#include "data/sql/SqlValues.h"
#include "data/sql/SqliteDirect.h"

#include <QByteArray>
#include <QList>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

// A statement of the resolver, prepared once, bound by position and run
// for record after record: straight through SQLite where it can, else
// through Qt SQL. The calls are those of QSqlQuery; values are bound as
// the field keeps them and converted here (sqlvalues::toDatabase). It
// lives as long as its provider; Qt only prepared it, so the SQLite
// statement under it stays valid while other queries use the connection,
// and it is reset after each apply.
class SqlStatement {
public:
    SqlStatement(const QSqlDatabase &db, bool postgres) : m_query(db), m_postgres(postgres)
    {
        m_query.setForwardOnly(true);
        m_query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    }

    bool prepare(const QString &sql)
    {
        if (!m_query.prepare(sql))
            return false;
        m_direct = sqlitedirect::statement(m_query);
        return true;
    }

    void bindValue(int index, const QVariant &value)
    {
        if (sqlite3_stmt *stmt = direct()) {
            if (m_run != Idle)
                finish();
            sqlitedirect::bind(stmt, index, value, m_buffers);
        } else {
            m_query.bindValue(index, sqlvalues::toDatabase(m_postgres, value));
        }
    }

    bool exec()
    {
        sqlite3_stmt *stmt = direct();
        if (!stmt)
            return m_query.exec();
        if (m_run != Idle)
            finish();
        switch (sqlitedirect::step(stmt)) {
        case sqlitedirect::Step::Row:
            m_run = FirstRow;
            return true;
        case sqlitedirect::Step::Done:
            m_run = Done;
            m_changes = sqlitedirect::changes(stmt);
            return true;
        case sqlitedirect::Step::Failed:
            break;
        }
        m_error = sqlitedirect::stepError(stmt);
        finish();
        return false;
    }

    bool next()
    {
        sqlite3_stmt *stmt = direct();
        if (!stmt)
            return m_query.next();
        switch (m_run) {
        case FirstRow:
            m_run = OnRow;
            return true;
        case OnRow:
            break;
        default:
            return false;  // stepping past the end would run the statement again
        }
        switch (sqlitedirect::step(stmt)) {
        case sqlitedirect::Step::Row:
            return true;
        case sqlitedirect::Step::Done:
            m_run = Done;
            return false;
        case sqlitedirect::Step::Failed:
            break;
        }
        m_run = Done;
        m_error = sqlitedirect::stepError(stmt);
        return false;
    }

    // Column `column` of the current row as a field of `type` keeps it.
    QVariant value(int column, FieldType type)
    {
        if (sqlite3_stmt *stmt = direct())
            return sqlitedirect::value(stmt, column, type);
        return sqlvalues::fromDatabase(type, m_query.value(column));
    }

    int numRowsAffected() { return direct() ? m_changes : m_query.numRowsAffected(); }
    QSqlError lastError() const { return m_direct ? m_error : m_query.lastError(); }

    void finish()
    {
        if (sqlite3_stmt *stmt = direct()) {
            sqlitedirect::reset(stmt);
            m_run = Idle;
        } else {
            m_query.finish();
        }
    }

private:
    sqlite3_stmt *direct() const { return m_direct; }

    QSqlQuery m_query;
    bool m_postgres;
    sqlite3_stmt *m_direct = nullptr;
    std::vector<QByteArray> m_buffers;  // the texts bound, alive while the statement runs
    QSqlError m_error;
    int m_changes = 0;
    // Where a direct run is: not started, on its first row (not yet taken
    // by next()), on a later row, or past its end.
    enum Run { Idle, FirstRow, OnRow, Done } m_run = Idle;
};

// A statement of the resolver with the columns its RETURNING gives.
struct PreparedStatement {
    PreparedStatement(const QSqlDatabase &db, bool postgres) : query(db, postgres) {}
    SqlStatement query;
    QList<int> returned;  // the columns RETURNING gives, in its order
};

// What the resolver makes of a description: the update table's column
// names as the driver quotes them, which columns it writes and which it
// compares, and the key its statements are kept by.
struct ResolverColumns {
    ResultDescription description;  // what they were made from
    QByteArray prefix;              // SqlStatementCache::descriptionKey
    QStringList names;
    std::vector<bool> writable;
    std::vector<bool> compared;      // part of the WHERE of an update or delete
};

// The prepared statements by key: descriptionKey() of the description,
// then the record's shape.
class SqlStatementCache {
public:
    // The columns of a description like `d` (the same in everything
    // descriptionKey depends on), made the first time one is seen.
    const ResolverColumns &columns(const ResultDescription &d, const QSqlDriver *driver)
    {
        for (const std::unique_ptr<ResolverColumns> &c : m_columns)
            if (sameShape(c->description, d))
                return *c;
        auto made = std::make_unique<ResolverColumns>();
        made->description = d;
        made->prefix = descriptionKey(d);
        for (const ColumnInfo &c : d.columns) {
            made->names.append(driver->escapeIdentifier(c.baseName, QSqlDriver::FieldName));
            made->writable.push_back(!c.readOnly);
            // The key, and every other column but blobs and columns the
            // database computes.
            made->compared.push_back(c.key || (c.dataType != ftBlob && c.dataType != ftMemo && !c.readOnly));
        }
        m_columns.push_back(std::move(made));
        return *m_columns.back();
    }

    // A savepoint statement (SAVEPOINT, RELEASE, ROLLBACK TO): prepared
    // once where the database prepares such statements (SQLite); null on
    // PostgreSQL, which runs them as they are. Raises nothing: a failed
    // prepare leaves it to running the text.
    SqlStatement *savepointStatement(const QSqlDatabase &db, bool postgres, const QString &sql)
    {
        if (postgres)
            return nullptr;
        std::unique_ptr<SqlStatement> &slot = m_savepoints[sql];
        if (!slot) {
            auto made = std::make_unique<SqlStatement>(db, false);
            if (!made->prepare(sql))
                return nullptr;
            slot = std::move(made);
        }
        return slot.get();
    }

    // What a description's statements depend on: the update table and, for
    // each column, its name, type and the flags that decide what is written
    // and compared.
    static QByteArray descriptionKey(const ResultDescription &d)
    {
        QByteArray key = d.updateTable.toUtf8();
        for (const ColumnInfo &c : d.columns) {
            key += '\x1f';
            key += c.baseName.toUtf8();
            key += char('A' + int(c.dataType));
            key += char('0' + (c.key ? 1 : 0) + (c.readOnly ? 2 : 0) + (c.hasDefault ? 4 : 0));
        }
        return key + '\x1e';
    }

    // The slot of `key`; empty until the statement is prepared into it.
    std::unique_ptr<PreparedStatement> &slot(const QByteArray &key) { return m_byShape[key]; }

private:
    static bool sameShape(const ResultDescription &a, const ResultDescription &b)
    {
        if (a.updateTable != b.updateTable || a.columns.size() != b.columns.size())
            return false;
        for (qsizetype i = 0; i < a.columns.size(); ++i) {
            const ColumnInfo &x = a.columns.at(i);
            const ColumnInfo &y = b.columns.at(i);
            if (x.dataType != y.dataType || x.key != y.key || x.readOnly != y.readOnly || x.hasDefault != y.hasDefault
                || x.baseName != y.baseName)
                return false;
        }
        return true;
    }

    std::map<QByteArray, std::unique_ptr<PreparedStatement>> m_byShape;
    std::vector<std::unique_ptr<ResolverColumns>> m_columns;
    std::map<QString, std::unique_ptr<SqlStatement>> m_savepoints;
};
