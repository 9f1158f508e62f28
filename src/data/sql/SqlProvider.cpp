#include "data/sql/SqlProvider.h"

#include "data/sql/ServerDatabase.h"
#include "data/sql/SqlErrors.h"
#include "data/sql/SqlSelect.h"
#include "data/sql/SqlValues.h"
#include "data/sql/SqliteDirect.h"
#include "resources/Messages.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstring>
#include <map>

namespace {

using sqlvalues::fromDatabase;
using sqlvalues::toDatabase;
using sqlerrors::isPostgres;

int sizeIn(const QString &type)
{
    static const QRegularExpression size(QStringLiteral("\\(\\s*(\\d+)"));
    const QRegularExpressionMatch m = size.match(type);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// A declared SQLite column type, by the names SQLite's own affinity rules
// and the common type names use.
FieldType sqliteType(const QString &declared, FieldType fallback)
{
    const QString t = declared.toUpper();
    if (t.isEmpty())
        return fallback;
    if (t.contains(u"INT")) {
        if (t.contains(u"BIGINT") || t.contains(u"INT8"))
            return ftLargeint;
        if (t.contains(u"SMALLINT") || t.contains(u"TINYINT") || t.contains(u"INT2"))
            return ftSmallint;
        return ftInteger;
    }
    if (t.contains(u"CHAR") || t.contains(u"CLOB") || t.contains(u"TEXT"))
        return ftString;
    if (t.contains(u"BLOB"))
        return ftBlob;
    if (t.contains(u"REAL") || t.contains(u"FLOA") || t.contains(u"DOUB"))
        return ftFloat;
    if (t.contains(u"BOOL"))
        return ftBoolean;
    if (t.contains(u"DATETIME") || t.contains(u"TIMESTAMP"))
        return ftDateTime;
    if (t.contains(u"DATE"))
        return ftDate;
    if (t.contains(u"TIME"))
        return ftTime;
    if (t.contains(u"MONEY") || t.contains(u"CURRENCY"))
        return ftCurrency;
    if (t.contains(u"DEC") || t.contains(u"NUMERIC"))
        return ftBCD;
    return ftString;
}

// A PostgreSQL type as format_type() names it.
FieldType postgresType(const QString &formatted, FieldType fallback)
{
    const QString t = formatted.toLower();
    if (t == u"smallint") return ftSmallint;
    if (t == u"integer") return ftInteger;
    if (t == u"bigint") return ftLargeint;
    if (t == u"real" || t == u"double precision") return ftFloat;
    if (t.startsWith(u"numeric")) return ftBCD;
    if (t == u"money") return ftCurrency;
    if (t == u"boolean") return ftBoolean;
    if (t == u"date") return ftDate;
    if (t.startsWith(u"time ") || t == u"time" || t.startsWith(u"time(")) return ftTime;
    if (t.startsWith(u"timestamp")) return ftDateTime;
    if (t == u"bytea") return ftBlob;
    if (t.startsWith(u"character") || t == u"text" || t == u"name") return ftString;
    return fallback;
}

struct TableColumn {
    QString name;
    QString type;
    bool notNull = false;
    bool hasDefault = false;
    bool key = false;
    bool generated = false;
};

QString quoteName(const sqlselect::Name &name)
{
    if (!name.quoted)
        return name.text;
    QString t = name.text;
    return QLatin1Char('"') + t.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QList<TableColumn> loadTable(ServerDatabase *database, const sqlselect::Analysis &a)
{
    const QSqlDatabase db = database->database();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (isPostgres(db)) {
        QStringList parts;
        for (const sqlselect::Name &n : a.table)
            parts.append(quoteName(n));
        q.prepare(QStringLiteral(
            "SELECT a.attname, format_type(a.atttypid, a.atttypmod), a.attnotnull, "
            "a.atthasdef OR a.attidentity <> '', COALESCE(a.attnum = ANY(i.indkey), false), a.attgenerated <> '' "
            "FROM pg_attribute a LEFT JOIN pg_index i ON i.indrelid = a.attrelid AND i.indisprimary "
            "WHERE a.attrelid = CAST(? AS regclass) AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"));
        q.bindValue(0, parts.join(QLatin1Char('.')));
    } else {
        q.prepare(QStringLiteral("SELECT name, type, \"notnull\", dflt_value IS NOT NULL, pk, hidden "
                                 "FROM pragma_table_xinfo(?, ?) WHERE hidden <> 1 ORDER BY cid"));
        q.bindValue(0, a.table.last().text);
        q.bindValue(1, a.table.size() == 2 ? a.table.first().text : QStringLiteral("main"));
    }
    if (!q.exec())
        sqlerrors::raise(database, q.lastError());
    QList<TableColumn> columns;
    int keys = 0;
    while (q.next()) {
        TableColumn c;
        c.name = q.value(0).toString();
        c.type = q.value(1).toString();
        c.notNull = q.value(2).toBool();
        c.hasDefault = q.value(3).toBool();
        c.key = q.value(4).toInt() > 0;
        c.generated = isPostgres(db) ? q.value(5).toBool() : q.value(5).toInt() >= 2;
        keys += c.key ? 1 : 0;
        columns.append(c);
    }
    if (!isPostgres(db) && keys == 1) {
        // INTEGER PRIMARY KEY is the row id: SQLite assigns it.
        for (TableColumn &c : columns)
            if (c.key && c.type.compare(u"INTEGER", Qt::CaseInsensitive) == 0)
                c.hasDefault = true;
    }
    return columns;
}

ResultDescription describe(ServerDatabase *database, const sqlselect::Analysis &a, const QSqlRecord &record)
{
    ResultDescription d;
    const bool postgres = isPostgres(database->database());
    for (int i = 0; i < record.count(); ++i) {
        ColumnInfo c;
        c.name = record.fieldName(i);
        c.dataType = fieldTypeOf(record.field(i).metaType(), ftString);
        d.columns.append(c);
    }
    if (!a.singleTable) {
        d.readOnlyReason = a.reason;
        return d;
    }
    const QList<TableColumn> table = loadTable(database, a);
    if (table.isEmpty()) {
        d.readOnlyReason = msg(Msg::MultipleTables);
        return d;
    }
    QList<int> base;
    for (const sqlselect::Item &item : a.items) {
        if (item.kind == sqlselect::Item::Star || item.kind == sqlselect::Item::TableStar) {
            for (int k = 0; k < table.size(); ++k)
                base.append(k);
            continue;
        }
        int found = -1;
        for (int k = 0; k < table.size() && found < 0; ++k)
            if (item.column.matches(table.at(k).name))
                found = k;
        if (found < 0) {
            d.readOnlyReason = msg(Msg::ExpressionColumn).arg(item.text);
            return d;
        }
        base.append(found);
    }
    if (base.size() != d.columns.size()) {
        d.readOnlyReason = msg(Msg::MultipleTables);
        return d;
    }
    bool anyKey = false;
    for (int k = 0; k < table.size(); ++k) {
        if (!table.at(k).key)
            continue;
        anyKey = true;
        if (!base.contains(k)) {
            d.readOnlyReason = msg(Msg::KeyNotShown).arg(table.at(k).name);
            return d;
        }
    }
    if (!anyKey) {
        d.readOnlyReason = msg(Msg::NoPrimaryKey).arg(a.tableText);
        return d;
    }
    QList<int> seen;
    for (int i = 0; i < d.columns.size(); ++i) {
        ColumnInfo &c = d.columns[i];
        const TableColumn &t = table.at(base.at(i));
        c.baseName = t.name;
        c.key = t.key;
        c.hasDefault = t.hasDefault;
        c.required = t.notNull && !t.hasDefault;
        // A column shown twice is written back once, through its first field.
        c.readOnly = t.generated || seen.contains(base.at(i));
        seen.append(base.at(i));
        c.dataType = postgres ? postgresType(t.type, c.dataType) : sqliteType(t.type, c.dataType);
        if (c.dataType == ftString)
            c.size = sizeIn(t.type);
    }
    d.updateTable = a.tableText;
    return d;
}

ServerDatabase *liveDatabase(const QPointer<ServerDatabase> &database)
{
    if (!database)
        throw EDatabaseError(msg(Msg::DatabaseGone));
    if (!database->database().isOpen()) {
        database->connectionLost();
        throw EDatabaseError(msg(Msg::ConnectionLost).arg(msg(Msg::DatabaseGone)));
    }
    return database;
}

// The rows of an open query. On SQLite, once Qt has stepped to the first
// row, every row is read, and stepped to, straight from the statement.
class SqlCursor final : public ProviderCursor {
public:
    SqlCursor(ServerDatabase *database, QSqlQuery &&query, ResultDescription description)
        : m_database(database), m_query(std::move(query)), m_description(std::move(description))
    {
        for (const ColumnInfo &c : std::as_const(m_description.columns))
            m_types.push_back(c.dataType);
    }

    const ResultDescription &description() const override { return m_description; }
    bool atEnd() const override { return m_atEnd; }

    qsizetype fetchRows(qsizetype maxRows, RowStore &rows) override
    {
        if (m_atEnd)
            return 0;
        if (!m_database) {
            m_atEnd = true;
            throw EDatabaseError(msg(Msg::DatabaseGone));
        }
        // Qt lets go of the statement when the connection closes; its
        // query then says what became of it.
        if (m_direct && sqlitedirect::statement(m_query) != m_direct)
            m_direct = nullptr;
        const int columns = int(m_types.size());
        qsizetype fetched = 0;
        while (maxRows < 0 || fetched < maxRows) {
            if (!advance())
                break;
            const qint32 row = rows.appendRow();
            if (m_direct) {
                for (int c = 0; c < columns; ++c)
                    sqlitedirect::read(m_direct, c, m_types[size_t(c)], rows, row);
            } else {
                for (int c = 0; c < columns; ++c)
                    rows.set(row, c, fromDatabase(m_types[size_t(c)], m_query.value(c)));
            }
            ++fetched;
        }
        return fetched;
    }

    qsizetype fetch(qsizetype maxRows, QList<QVariant> &rows) override
    {
        RowStore packet(int(m_types.size()));
        const qsizetype fetched = fetchRows(maxRows, packet);
        for (qint32 r = 0; r < packet.rowCount(); ++r)
            rows.append(packet.values(r));
        return fetched;
    }

private:
    // The next row; false at the end. Raises the database's error.
    bool advance()
    {
        if (m_direct) {
            switch (sqlitedirect::step(m_direct)) {
            case sqlitedirect::Step::Row:
                return true;
            case sqlitedirect::Step::Done:
                end(QSqlError());
                return false;
            case sqlitedirect::Step::Failed:
                end(sqlitedirect::stepError(m_direct));
                return false;
            }
        }
        if (!m_query.next()) {
            end(m_query.lastError());
            return false;
        }
        if (!m_started) {
            m_started = true;
            sqlite3_stmt *stmt = sqlitedirect::statement(m_query);
            if (stmt && sqlitedirect::standsOnRow(stmt, int(m_types.size())))
                m_direct = stmt;
        }
        return true;
    }

    void end(const QSqlError &error)
    {
        m_atEnd = true;
        m_direct = nullptr;
        m_query.finish();
        if (error.type() != QSqlError::NoError)
            sqlerrors::raise(m_database, error);
    }

    QPointer<ServerDatabase> m_database;
    QSqlQuery m_query;
    ResultDescription m_description;
    std::vector<FieldType> m_types;
    sqlite3_stmt *m_direct = nullptr;  // the SQLite statement read straight, once Qt gave the first row
    bool m_started = false;
    bool m_atEnd = false;
};

// A statement of the resolver, prepared once, bound by position and run
// for record after record: straight through SQLite where it can, else
// through Qt SQL. The calls are those of QSqlQuery; values are bound as
// the field keeps them and converted here (sqlvalues::toDatabase). It
// lives as long as its provider; Qt only prepared it, so the SQLite
// statement under it stays valid while other queries use the connection,
// and it is reset after each apply.
class Statement {
public:
    Statement(const QSqlDatabase &db, bool postgres) : m_query(db), m_postgres(postgres)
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
            m_query.bindValue(index, toDatabase(m_postgres, value));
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
        return fromDatabase(type, m_query.value(column));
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
struct Prepared {
    Prepared(const QSqlDatabase &db, bool postgres) : query(db, postgres) {}
    Statement query;
    QList<int> returned;  // the columns RETURNING gives, in its order
};

} // namespace

// The provider's statements, by the update table's description and the
// record's shape: prepared once for the provider's life, not once an
// apply, as a stack of saves of the same form writes the same shapes.
struct SqlProvider::Statements {
    std::map<QByteArray, std::unique_ptr<Prepared>> byShape;
};

namespace {

// What a description's statements depend on: the update table and, for
// each column, its name, type and the flags that decide what is written
// and compared.
QByteArray descriptionKey(const ResultDescription &d)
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

// Writes the records of one delta to the update table. Records of one
// shape (the same columns written, the same originals null) share one
// statement, prepared once for the provider (in `statements`); every
// statement used is reset when the apply is over.
class Resolver {
public:
    Resolver(ServerDatabase *database, const ResultDescription &description,
             std::map<QByteArray, std::unique_ptr<Prepared>> &statements)
        : m_database(database), m_db(database->database()), m_d(description), m_postgres(isPostgres(m_db)),
          m_columns(int(description.columns.size())), m_control(m_db), m_prepared(statements),
          m_prefix(descriptionKey(description))
    {
        QSqlDriver *driver = m_db.driver();
        for (const ColumnInfo &c : m_d.columns) {
            m_names.append(driver->escapeIdentifier(c.baseName, QSqlDriver::FieldName));
            m_writable.push_back(!c.readOnly);
            // Part of the WHERE of an update or delete: the key, and every
            // other column but blobs and columns the database computes.
            m_compared.push_back(c.key || (c.dataType != ftBlob && c.dataType != ftMemo && !c.readOnly));
        }
        m_table = m_d.updateTable;
    }
    ~Resolver()
    {
        // Nothing of an apply stays running on the connection: an SQLite
        // statement that is not reset keeps its read of the database.
        for (Prepared *p : m_used)
            p->query.finish();
    }
    Resolver(const Resolver &) = delete;
    Resolver &operator=(const Resolver &) = delete;

    void control(const QString &sql)
    {
        if (!m_control.exec(sql))
            sqlerrors::raise(m_database, m_control.lastError());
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

    bool writable(int c) const { return m_writable[size_t(c)]; }
    bool compared(int c) const { return m_compared[size_t(c)]; }
    // A written value the database may keep in another form: a decimal
    // rounded to its scale, a time to its precision, a PostgreSQL real to
    // single precision. Such columns come back with RETURNING after an
    // update; for the others the value sent is the value held.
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
    Prepared &prepared(Build &&build)
    {
        if (m_last && m_lastShape == m_shape)
            return *m_last;
        std::unique_ptr<Prepared> &slot = m_prepared[m_prefix + m_shape];
        if (!slot) {
            auto p = std::make_unique<Prepared>(m_db, m_postgres);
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

    void bindWhere(Statement &q, int &at, const QVariantList &original) const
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
    bool run(Statement &q, bool inserting, RecordResult &result)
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
    void take(Prepared &p, const QVariantList &sent, RecordResult &result) const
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
        Prepared &p = prepared([&](QList<int> &returned) {
            QStringList names;
            for (int c = 0; c < m_columns; ++c)
                if (written(c))
                    names.append(m_names.at(c));
            for (int c = 0; c < m_columns; ++c)
                returned.append(c);  // what the database assigned, defaults included
            QString sql = QStringLiteral("INSERT INTO ") + m_table;
            if (names.isEmpty())
                sql += QStringLiteral(" DEFAULT VALUES");
            else
                sql += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                       + QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')');
            return sql + returning(returned);
        });
        int at = 0;
        for (int c = 0; c < m_columns; ++c)
            if (written(c))
                p.query.bindValue(at++, record.current.at(c));
        if (!run(p.query, true, result))
            return result;
        if (p.query.next())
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
        Prepared &p = prepared([&](QList<int> &returned) {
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
        Prepared &p = prepared([&](QList<int> &) {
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
        Prepared &p = prepared([&](QList<int> &) {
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
    QSqlQuery m_control;
    QStringList m_names;
    QString m_table;
    std::vector<bool> m_writable;
    std::vector<bool> m_compared;
    QByteArray m_shape;
    QByteArray m_lastShape;
    Prepared *m_last = nullptr;
    std::map<QByteArray, std::unique_ptr<Prepared>> &m_prepared;
    const QByteArray m_prefix;
    std::vector<Prepared *> m_used;  // reset when the apply is over
    bool m_guarded = false;
    bool m_failed = false;
    bool m_transactionEnded = false;
};

} // namespace

SqlProvider::SqlProvider(ServerDatabase *database, QObject *parent)
    : QObject(parent), m_database(database), m_statements(std::make_unique<Statements>())
{
}

SqlProvider::~SqlProvider() = default;

QVariant SqlProvider::DataRequest(const QVariant &data)
{
    const QVariantList message = data.toList();
    bool first = false, second = false;
    if (data.typeId() == QMetaType::QVariantList && message.size() == 3
        && message.at(0).toInt(&first) == DataRequestSqlText && first
        && message.at(1).toInt(&second) == DataRequestSqlText2 && second
        && message.at(2).typeId() == QMetaType::QString) {
        m_commandText = message.at(2).toString();
        return QVariant();
    }
    throw EDatabaseError(msg(Msg::UnknownRequest));
}

std::unique_ptr<ProviderCursor> SqlProvider::openCursor(const Params &params, const QString &commandText)
{
    ServerDatabase *database = liveDatabase(m_database);
    const QString sql = commandText.isEmpty() ? m_commandText : commandText;
    if (sql.trimmed().isEmpty())
        throw EDatabaseError(msg(Msg::NoCommandText));
    const sqlselect::Analysis analysis = sqlselect::analyze(sql);
    if (!analysis.isQuery)
        throw EDatabaseError(msg(Msg::NotSelect));

    const QSqlDatabase db = database->database();
    const bool postgres = isPostgres(db);
    QSqlQuery query(db);
    // Forward-only on SQLite. Qt's forward-only PostgreSQL result streams the
    // rows and loses the rest of them as soon as another statement runs on
    // the connection (another dataset, an apply); there the result is taken
    // whole at once and read packet by packet from memory.
    query.setForwardOnly(!postgres);
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!query.prepare(sql))
        sqlerrors::raise(database, query.lastError());
    // Values are bound by name, never put into the text.
    for (int i = 0; i < params.count(); ++i)
        query.bindValue(QLatin1Char(':') + params[i].name(), toDatabase(postgres, params[i].value()));
    if (!query.exec())
        sqlerrors::raise(database, query.lastError());
    ResultDescription description = describe(database, analysis, query.record());
    return std::make_unique<SqlCursor>(database, std::move(query), std::move(description));
}

ApplyResult SqlProvider::ApplyUpdates(const Delta &delta, int maxErrors)
{
    ServerDatabase *database = liveDatabase(m_database);
    if (!delta.description.canModify())
        throw EDatabaseError(msg(Msg::NotUpdatable)
                                 .arg(delta.description.readOnlyReason.isEmpty()
                                          ? msg(Msg::MultipleTables)
                                          : delta.description.readOnlyReason));
    ApplyResult result;
    if (delta.records.isEmpty())
        return result;
    result.records.reserve(delta.records.size());
    QSqlDatabase db = database->database();
    Resolver resolver(database, delta.description, m_statements->byShape);
    // Inside the caller's transaction the apply is a savepoint of it;
    // otherwise it runs in a transaction of its own.
    const bool outer = database->inTransaction();
    if (outer)
        resolver.control(QStringLiteral("SAVEPOINT rvx_apply"));
    else if (!db.transaction())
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
        if (m_database && (resolver.transactionEnded() || sqlerrors::transactionLost(db))) {
            // Nothing of it is left to undo; a transaction of the caller
            // is over too, and what it had accepted goes back to the logs.
            if (outer)
                database->transactionLost();
        } else if (m_database && db.isOpen()) {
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
