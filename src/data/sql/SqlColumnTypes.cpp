#include "data/sql/SqlColumnTypes.h"

#include "data/sql/ServerDatabase.h"
#include "data/sql/SqlErrors.h"
#include "resources/Messages.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

using sqlerrors::isPostgres;

// The first number in parentheses of a declared type ("VARCHAR(20)" 20,
// "NUMERIC( 10, 2)" 10), 0 for none. Read without a regular expression:
// compiling one was a noticeable part of a window's start.
int sizeIn(const QString &type)
{
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const auto isBlank = [](QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    for (qsizetype open = type.indexOf(u'('); open >= 0; open = type.indexOf(u'(', open + 1)) {
        qsizetype from = open + 1;
        while (from < type.size() && isBlank(type.at(from)))
            ++from;
        qsizetype to = from;
        while (to < type.size() && isDigit(type.at(to)))
            ++to;
        if (to > from)
            return QStringView(type).sliced(from, to - from).toInt();
    }
    return 0;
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

QString quotedIdentifier(const QString &name)
{
    QString t = name;
    return QLatin1Char('"') + t.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString quoteName(const sqlselect::Name &name)
{
    return name.quoted ? quotedIdentifier(name.text) : name.text;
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
        if (!q.exec())
            sqlerrors::raise(database, q.lastError());
    } else {
        // The pragma itself, in column order: its table-valued form is a
        // statement more for SQLite to prepare at every open.
        const QString schema = a.table.size() == 2 ? a.table.first().text : QStringLiteral("main");
        const QString table = quotedIdentifier(a.table.last().text);
        if (!q.exec(QStringLiteral("PRAGMA %1.table_xinfo(%2)").arg(quotedIdentifier(schema), table)))
            sqlerrors::raise(database, q.lastError());
    }
    // PostgreSQL: name, type, not null, default, key, generated; SQLite's
    // pragma: cid, name, type, notnull, dflt_value, pk, hidden (1 a
    // virtual table's hidden column, 2 and 3 generated).
    const bool postgres = isPostgres(db);
    QList<TableColumn> columns;
    int keys = 0;
    while (q.next()) {
        if (!postgres && q.value(6).toInt() == 1)
            continue;
        const int at = postgres ? 0 : 1;
        TableColumn c;
        c.name = q.value(at).toString();
        c.type = q.value(at + 1).toString();
        c.notNull = q.value(at + 2).toBool();
        c.hasDefault = postgres ? q.value(3).toBool() : !q.isNull(4);
        c.key = q.value(at + 4).toInt() > 0;
        c.generated = postgres ? q.value(5).toBool() : q.value(6).toInt() >= 2;
        keys += c.key ? 1 : 0;
        columns.append(c);
    }
    if (!postgres && keys == 1) {
        // INTEGER PRIMARY KEY is the row id: SQLite assigns it.
        for (TableColumn &c : columns)
            if (c.key && c.type.compare(u"INTEGER", Qt::CaseInsensitive) == 0)
                c.hasDefault = true;
    }
    return columns;
}

} // namespace

namespace sqlcolumns {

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

} // namespace sqlcolumns
