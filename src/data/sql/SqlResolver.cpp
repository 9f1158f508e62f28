#include "data/sql/SqlResolver.h"

#include "data/sql/ServerDatabase.h"
#include "data/sql/SqlErrors.h"
#include "data/sql/SqlStatementCache.h"
#include "resources/Messages.h"

#include <QPointer>
#include <QSqlDriver>
#include <QSqlError>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

using sqlerrors::isPostgres;

// Writes the records of one delta to the update table. Records of one
// shape (the same columns written, the same originals null) share one
// statement, prepared once for the provider (in `statements`); every
// statement used is reset when the apply is over.
class Resolver {
public:
    Resolver(ServerDatabase *database, const ResultDescription &description,
             SqlStatementCache &statements)
        : m_database(database), m_db(database->database()), m_d(description), m_postgres(isPostgres(m_db)),
          m_columns(int(description.columns.size())), m_prepared(statements),
          m_made(statements.columns(description, m_db.driver())), m_names(m_made.names),
          m_table(m_d.updateTable), m_prefix(m_made.prefix)
    {
    }
    ~Resolver()
    {
        // Nothing of an apply stays running on the connection: an SQLite
        // statement that is not reset keeps its read of the database.
        for (PreparedStatement *p : m_used)
            p->query.finish();
    }
    Resolver(const Resolver &) = delete;
    Resolver &operator=(const Resolver &) = delete;

    // A savepoint statement.
    void control(const QString &sql)
    {
        if (SqlStatement *prepared = m_prepared.savepointStatement(m_db, m_postgres, sql)) {
            const bool ok = prepared->exec();
            const QSqlError error = ok ? QSqlError() : prepared->lastError();
            prepared->finish();
            if (!ok)
                sqlerrors::raise(m_database, error);
            return;
        }
        if (!m_control)
            m_control.emplace(m_db);
        if (!m_control->exec(sql))
            sqlerrors::raise(m_database, m_control->lastError());
    }

    // PostgreSQL ends the whole transaction at a statement that fails
    // unless the statement had a savepoint of its own, and a savepoint a
    // record costs two more round trips. So the records run without one
    // first (unguarded); when a statement fails there (the database refused
    // it, which a row changed meanwhile is not), the transaction is lost
    // from that statement on and the caller takes the apply back and runs
    // it again guarded. SQLite ends only the statement: always guarded.
    bool guarded() const { return !m_postgres || m_guarded; }
    void guard() { m_guarded = true; }
    // A statement failed while unguarded.
    bool lostTransaction() const { return !guarded() && m_failed; }
    // SQLite rolled back the whole transaction at a failed statement; the
    // apply raised its error there (see run).
    bool transactionEnded() const { return m_transactionEnded; }

    RecordResult apply(const DeltaRecord &record)
    {
        const bool savepoint = m_postgres && m_guarded;
        if (savepoint)
            control(QStringLiteral("SAVEPOINT rvx_record"));
        RecordResult result;
        switch (record.kind) {
        case ukInsert: result = insert(record); break;
        case ukModify: result = modify(record); break;
        case ukDelete: result = remove(record); break;
        }
        if (!result.applied && result.errorCode == ReconcileChangedByOther && !lostTransaction())
            result.currentValues = currentRow(record.original);
        if (savepoint) {
            if (!result.applied)
                control(QStringLiteral("ROLLBACK TO SAVEPOINT rvx_record"));
            control(QStringLiteral("RELEASE SAVEPOINT rvx_record"));
        }
        return result;
    }

private:

    bool writable(int c) const { return m_made.writable[size_t(c)]; }
    bool compared(int c) const { return m_made.compared[size_t(c)]; }
    // A written value the database may keep in another form: a decimal
    // rounded to its scale, a time to its precision, a PostgreSQL real to
    // single precision. Such columns come back with RETURNING after an
    // insert or update; for the others the value sent is the value held.
    bool mayStoreOtherwise(int c) const
    {
        switch (m_d.columns.at(c).dataType) {
        case ftBCD:
        case ftCurrency:
        case ftTime:
        case ftDateTime:
            return true;
        case ftFloat:
            return m_postgres;
        default:
            return false;
        }
    }
    // The shape of a record, in m_shape: its kind, then a character a
    // column for what is written ('w'), then one for an original value
    // that is null ('n'); '-' otherwise.
    char *startShape(char kind)
    {
        m_shape.resize(1 + 2 * m_columns);
        char *s = m_shape.data();
        std::memset(s, '-', size_t(m_shape.size()));
        s[0] = kind;
        return s;
    }
    bool written(int c) const { return m_shape.at(1 + c) == 'w'; }
    bool originalNull(int c) const { return m_shape.at(1 + m_columns + c) == 'n'; }
    void markNullOriginals(char *s, const QVariantList &original) const
    {
        for (int c = 0; c < m_columns; ++c)
            if (compared(c) && original.at(c).isNull())
                s[1 + m_columns + c] = 'n';
    }

    // The statement of the shape in m_shape; `build` gives its SQL the
    // first time. Records in a row mostly share one shape.
    template <typename Build>
    PreparedStatement &prepared(Build &&build)
    {
        if (m_last && m_lastShape == m_shape)
            return *m_last;
        std::unique_ptr<PreparedStatement> &slot = m_prepared.slot(m_prefix + m_shape);
        if (!slot) {
            auto p = std::make_unique<PreparedStatement>(m_db, m_postgres);
            const QString sql = build(p->returned);
            if (!p->query.prepare(sql))
                sqlerrors::raise(m_database, p->query.lastError());
            slot = std::move(p);
        }
        if (std::find(m_used.begin(), m_used.end(), slot.get()) == m_used.end())
            m_used.push_back(slot.get());
        m_last = slot.get();
        m_lastShape.resize(m_shape.size());
        std::memcpy(m_lastShape.data(), m_shape.constData(), size_t(m_shape.size()));
        return *slot;
    }

    QString returning(const QList<int> &columns) const
    {
        QStringList names;
        for (int c : columns)
            names.append(m_names.at(c));
        return QStringLiteral(" RETURNING ") + names.join(QStringLiteral(", "));
    }

    // The row by its key and every original value, so that a row changed
    // meanwhile matches nothing.
    QString where() const
    {
        QStringList terms;
        for (int c = 0; c < m_columns; ++c) {
            if (!compared(c))
                continue;
            if (originalNull(c))
                terms.append(m_names.at(c) + QStringLiteral(" IS NULL"));
            else if (textTemporal(c))
                // SQLite keeps them as text, perhaps not in the form we
                // write: the same text, or else the same moment.
                terms.append(QLatin1Char('(') + m_names.at(c) + QStringLiteral(" = ? OR julianday(") + m_names.at(c)
                             + QStringLiteral(") = julianday(?))"));
            else
                terms.append(m_names.at(c) + QStringLiteral(" = ?"));
        }
        return QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
    }

    void bindWhere(SqlStatement &q, int &at, const QVariantList &original) const
    {
        for (int c = 0; c < m_columns; ++c) {
            if (!compared(c) || originalNull(c))
                continue;
            q.bindValue(at++, original.at(c));
            if (textTemporal(c))
                q.bindValue(at++, original.at(c));
        }
    }

    // A date or time that SQLite keeps as text; not the key, which is
    // compared as it is.
    bool textTemporal(int c) const
    {
        const ColumnInfo &col = m_d.columns.at(c);
        return !m_postgres && !col.key
               && (col.dataType == ftDate || col.dataType == ftTime || col.dataType == ftDateTime);
    }

    // Runs a prepared statement; false with the refusal filled in when the
    // database refuses it. A lost connection raises.
    bool run(SqlStatement &q, bool inserting, RecordResult &result)
    {
        const bool ok = q.exec();
        if (!m_db.isOpen() || (!ok && sqlerrors::connectionLost(m_db, q.lastError()))) {
            const QSqlError error = q.lastError();
            q.finish();
            sqlerrors::raise(m_database, error);
        }
        if (ok)
            return true;
        m_failed = true;
        const QSqlError error = q.lastError();
        // Not a refusal of the record: everything before it is undone, and
        // the records after it would be written outside any transaction.
        if (!m_postgres && sqlerrors::transactionLost(m_db)) {
            m_transactionEnded = true;
            throw EDatabaseError(msg(Msg::TransactionFailed).arg(sqlerrors::refusalMessage(m_db, error)));
        }
        result.errorCode = sqlerrors::duplicateKey(error)
                               ? (inserting ? ReconcileDuplicateOnInsert : ReconcileDuplicateOnUpdate)
                               : sqlerrors::refusalCode(m_db, error);
        result.errorMessage = sqlerrors::refusalMessage(m_db, error);
        return false;
    }

    // The row as written, with what RETURNING gave in place of what was sent.
    void take(PreparedStatement &p, const QVariantList &sent, RecordResult &result) const
    {
        result.values = sent;
        for (int i = 0; i < p.returned.size(); ++i) {
            const int c = p.returned.at(i);
            result.values[c] = p.query.value(i, m_d.columns.at(c).dataType);
        }
    }

    void changedByOther(RecordResult &result) const
    {
        result.errorCode = ReconcileChangedByOther;
        result.errorMessage = msg(Msg::ChangedByOther);
    }

    // Both null, or the same value; a text the client dataset left as
    // fetched shares the original's characters, which is quickly seen.
    static bool unchanged(const QVariant &now, const QVariant &was, bool wasNull)
    {
        if (now.isNull() != wasNull)
            return false;
        if (wasNull)
            return true;
        if (now.typeId() == QMetaType::QString && was.typeId() == QMetaType::QString) {
            const QString &a = *static_cast<const QString *>(now.constData());
            const QString &b = *static_cast<const QString *>(was.constData());
            if (a.constData() == b.constData() && a.size() == b.size())
                return true;
        }
        return now == was;
    }

    bool inserted(int c, const DeltaRecord &record) const
    {
        return writable(c) && !(record.current.at(c).isNull() && m_d.columns.at(c).hasDefault);
    }

    RecordResult insert(const DeltaRecord &record)
    {
        RecordResult result;
        char *s = startShape('I');
        for (int c = 0; c < m_columns; ++c)
            if (inserted(c, record))
                s[1 + c] = 'w';
        PreparedStatement &p = prepared([&](QList<int> &returned) {
            QStringList names;
            for (int c = 0; c < m_columns; ++c)
                if (written(c))
                    names.append(m_names.at(c));
            // What the database fills (a key it assigns, defaults, computed
            // columns) and what it may keep otherwise than sent; the rest
            // is what was sent.
            for (int c = 0; c < m_columns; ++c)
                if (!written(c) || mayStoreOtherwise(c))
                    returned.append(c);
            QString sql = QStringLiteral("INSERT INTO ") + m_table;
            if (names.isEmpty())
                sql += QStringLiteral(" DEFAULT VALUES");
            else
                sql += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                       + QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')');
            return returned.isEmpty() ? sql : sql + returning(returned);
        });
        int at = 0;
        for (int c = 0; c < m_columns; ++c)
            if (written(c))
                p.query.bindValue(at++, record.current.at(c));
        if (!run(p.query, true, result))
            return result;
        if (!p.returned.isEmpty() && p.query.next())
            take(p, record.current, result);
        else
            result.values = record.current;
        p.query.finish();
        result.applied = true;
        return result;
    }

    RecordResult modify(const DeltaRecord &record)
    {
        RecordResult result;
        char *s = startShape('M');
        bool any = false;
        for (int c = 0; c < m_columns; ++c) {
            const QVariant &now = record.current.at(c);
            const QVariant &was = record.original.at(c);
            const bool wasNull = was.isNull();
            if (writable(c) && !unchanged(now, was, wasNull)) {
                s[1 + c] = 'w';
                any = true;
            }
            if (compared(c) && wasNull)
                s[1 + m_columns + c] = 'n';
        }
        if (!any) {
            result.applied = true;
            result.values = record.current;
            return result;
        }
        PreparedStatement &p = prepared([&](QList<int> &returned) {
            QStringList sets;
            for (int c = 0; c < m_columns; ++c)
                if (written(c)) {
                    sets.append(m_names.at(c) + QStringLiteral(" = ?"));
                    if (mayStoreOtherwise(c))
                        returned.append(c);
                }
            return QStringLiteral("UPDATE ") + m_table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "))
                   + where() + (returned.isEmpty() ? QString() : returning(returned));
        });
        int at = 0;
        for (int c = 0; c < m_columns; ++c)
            if (written(c))
                p.query.bindValue(at++, record.current.at(c));
        bindWhere(p.query, at, record.original);
        if (!run(p.query, false, result))
            return result;
        const bool found = p.returned.isEmpty() ? p.query.numRowsAffected() > 0 : p.query.next();
        if (found) {
            take(p, record.current, result);
            result.applied = true;
        } else {
            changedByOther(result);
        }
        p.query.finish();
        return result;
    }

    RecordResult remove(const DeltaRecord &record)
    {
        RecordResult result;
        markNullOriginals(startShape('D'), record.original);
        PreparedStatement &p = prepared([&](QList<int> &) {
            return QStringLiteral("DELETE FROM ") + m_table + where();
        });
        int at = 0;
        bindWhere(p.query, at, record.original);
        if (!run(p.query, false, result))
            return result;
        if (p.query.numRowsAffected() > 0)
            result.applied = true;
        else
            changedByOther(result);
        p.query.finish();
        return result;
    }

    // The row with the record's key as the database holds it now; empty
    // when there is none.
    QVariantList currentRow(const QVariantList &original)
    {
        startShape('S');
        PreparedStatement &p = prepared([&](QList<int> &) {
            QStringList terms;
            for (int c = 0; c < m_columns; ++c)
                if (m_d.columns.at(c).key)
                    terms.append(m_names.at(c) + QStringLiteral(" = ?"));
            return QStringLiteral("SELECT ") + m_names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + m_table
                   + QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
        });
        int at = 0;
        for (int c = 0; c < m_columns; ++c)
            if (m_d.columns.at(c).key)
                p.query.bindValue(at++, original.at(c));
        RecordResult ignored;
        if (!run(p.query, false, ignored))
            return {};
        QVariantList values;
        if (p.query.next())
            for (int c = 0; c < m_columns; ++c)
                values.append(p.query.value(c, m_d.columns.at(c).dataType));
        p.query.finish();
        return values;
    }

    ServerDatabase *m_database;
    QSqlDatabase m_db;
    const ResultDescription &m_d;
    bool m_postgres;
    int m_columns;
    std::optional<QSqlQuery> m_control;  // savepoints run as they are (PostgreSQL)
    SqlStatementCache &m_prepared;
    const ResolverColumns &m_made;
    const QStringList &m_names;
    const QString m_table;
    const QByteArray &m_prefix;
    QByteArray m_shape;
    QByteArray m_lastShape;
    PreparedStatement *m_last = nullptr;
    std::vector<PreparedStatement *> m_used;  // reset when the apply is over
    bool m_guarded = false;
    bool m_failed = false;
    bool m_transactionEnded = false;
};

} // namespace

namespace sqlresolver {

ApplyResult applyDelta(ServerDatabase *database, const Delta &delta, int maxErrors, SqlStatementCache &statements)
{
    const QPointer<ServerDatabase> alive(database);
    ApplyResult result;
    if (delta.records.isEmpty())
        return result;
    result.records.reserve(delta.records.size());
    QSqlDatabase db = database->database();
    Resolver resolver(database, delta.description, statements);
    // Inside the caller's transaction the apply is a savepoint of it;
    // otherwise it runs in a transaction of its own.
    const bool outer = database->inTransaction();
    // PostgreSQL: the savepoint of an apply that succeeded stays standing
    // until the next apply or the transaction's end (see ServerDatabase).
    const bool keepSavepoint = outer && isPostgres(db);
    if (outer && database->applySavepointHeld()) {
        database->setApplySavepointHeld(false);
        resolver.control(QStringLiteral("RELEASE SAVEPOINT rvx_apply; SAVEPOINT rvx_apply"));
    } else if (outer) {
        resolver.control(QStringLiteral("SAVEPOINT rvx_apply"));
    } else if (!db.transaction())
        sqlerrors::raise(database, db.lastError());
    const auto undo = [&] {
        if (!db.isOpen())
            return;
        if (outer) {
            resolver.control(QStringLiteral("ROLLBACK TO SAVEPOINT rvx_apply"));
            resolver.control(QStringLiteral("RELEASE SAVEPOINT rvx_apply"));
        } else {
            db.rollback();
        }
    };
    try {
        // An unguarded run that lost the transaction goes back to here and
        // runs again guarded (see Resolver).
        if (!outer && !resolver.guarded())
            resolver.control(QStringLiteral("SAVEPOINT rvx_apply"));
        for (qsizetype i = 0; i < delta.records.size(); ++i) {
            RecordResult r = resolver.apply(delta.records.at(i));
            if (resolver.lostTransaction()) {
                resolver.control(QStringLiteral("ROLLBACK TO SAVEPOINT rvx_apply"));
                resolver.guard();
                result.records.clear();
                result.errorCount = 0;
                i = -1;
                continue;
            }
            if (!r.applied)
                ++result.errorCount;
            result.records.append(std::move(r));
            if (maxErrors >= 0 && result.errorCount > maxErrors) {
                undo();
                result.rolledBack = true;
                return result;
            }
        }
        if (outer) {
            if (keepSavepoint)
                database->setApplySavepointHeld(true);
            else
                resolver.control(QStringLiteral("RELEASE SAVEPOINT rvx_apply"));
            result.pendingTransaction = database;
        } else if (!db.commit()) {
            const QSqlError error = db.lastError();
            if (sqlerrors::connectionLost(db, error))
                sqlerrors::raise(database, error);
            db.rollback();
            throw EDatabaseError(msg(Msg::TransactionFailed).arg(error.text()));
        }
    } catch (...) {
        // Also a savepoint statement or the commit may be where SQLite
        // gave up the transaction.
        if (alive && (resolver.transactionEnded() || sqlerrors::transactionLost(db))) {
            // Nothing of it is left to undo; a transaction of the caller
            // is over too, and what it had accepted goes back to the logs.
            if (outer)
                database->transactionLost();
        } else if (alive && db.isOpen()) {
            try {
                undo();
            } catch (const EDatabaseError &) {
                // the first error is the one to report
            }
        }
        throw;
    }
    return result;
}

} // namespace sqlresolver
