#include "register/RegisterSchema.h"

#include "data/DataErrors.h"
#include "data/sql/ServerDatabase.h"
#include "data/sql/SqlErrors.h"
#include "data/sql/SqlStatementCache.h"
#include "register/RegisterUsers.h"
#include "resources/Messages.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace regschema {
namespace {

bool isPostgres(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

[[noreturn]] void fail(const QSqlError &error)
{
    // PostgreSQL's insufficient_privilege (no SQLite code reads so).
    if (error.nativeErrorCode() == QLatin1String("42501"))
        throw EPrivilegeRefused(msg(Msg::NoPrivilege));
    throw EDatabaseError(error.text());
}

void exec(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql))
        fail(q.lastError());
}

// The type of a header field's column: as long as the field can hold,
// else text.
QString headerType(const appform::FieldDesign &field)
{
    const int n = appform::storedLength(field);
    return n > 0 ? QStringLiteral("VARCHAR(%1)").arg(n) : QStringLiteral("TEXT");
}

QStringList statements(bool postgres)
{
    QStringList header;
    for (const appform::FieldDesign &f : appform::headerFields())
        header.append(QStringLiteral("  %1 %2%3").arg(f.name, headerType(f), f.required ? QStringLiteral(" NOT NULL") : QString()));
    QStringList cells;
    for (const ItemColumn &c : itemColumns())
        cells.append(QStringLiteral("  %1 TEXT%2").arg(c.field, c.required() ? QStringLiteral(" NOT NULL") : QString()));

    QStringList sql;
    if (postgres)
        sql.append(QStringLiteral("CREATE SEQUENCE IF NOT EXISTS rvx_application_key_seq"));
    sql.append(QStringLiteral("CREATE TABLE IF NOT EXISTS rvx_application (\n"
                              "  app_key INTEGER NOT NULL PRIMARY KEY,\n%1,\n"
                              "  registered_at VARCHAR(19),\n"
                              "  source_file TEXT,\n"
                              "  CONSTRAINT rvx_application_declaration UNIQUE (imp_appl_cust))")
                   .arg(header.join(QStringLiteral(",\n"))));
    sql.append(QStringLiteral("CREATE TABLE IF NOT EXISTS rvx_item (\n"
                              "  app_key INTEGER NOT NULL REFERENCES rvx_application (app_key)\n"
                              "    ON DELETE CASCADE DEFERRABLE INITIALLY DEFERRED,\n"
                              "  line_no INTEGER NOT NULL,\n%1,\n"
                              "  PRIMARY KEY (app_key, line_no))")
                   .arg(cells.join(QStringLiteral(",\n"))));
    for (const QString &field : indexedFields())
        sql.append(QStringLiteral("CREATE INDEX IF NOT EXISTS rvx_application_%1 ON rvx_application (%1%2)")
                       .arg(field, postgres ? QStringLiteral(" text_pattern_ops") : QString()));
    if (!postgres) {
        // PostgreSQL keeps the rights itself (the roles' privileges).
        sql.append(QStringLiteral("CREATE TABLE IF NOT EXISTS rvx_user (\n"
                                  "  login_name VARCHAR(64) NOT NULL PRIMARY KEY,\n"
                                  "  may_add INTEGER NOT NULL DEFAULT 0,\n"
                                  "  may_modify INTEGER NOT NULL DEFAULT 0,\n"
                                  "  may_delete INTEGER NOT NULL DEFAULT 0,\n"
                                  "  may_query INTEGER NOT NULL DEFAULT 0)"));
        sql.append(QStringLiteral("CREATE TABLE IF NOT EXISTS rvx_counter (\n"
                                  "  name VARCHAR(20) NOT NULL PRIMARY KEY,\n"
                                  "  next_value INTEGER NOT NULL)"));
        sql.append(QStringLiteral("INSERT OR IGNORE INTO rvx_counter (name, next_value) VALUES ('application', 1)"));
    }
    return sql;
}

} // namespace

const QStringList &headerFields()
{
    static const QStringList fields = [] {
        QStringList names;
        for (const appform::FieldDesign &f : appform::headerFields())
            names.append(f.name);
        return names;
    }();
    return fields;
}

const QStringList &indexedFields()
{
    static const QStringList fields{QStringLiteral("imp_appl_cust"), QStringLiteral("middle_no"),
                                    QStringLiteral("applno_trov"),   QStringLiteral("exp_appl_cust"),
                                    QStringLiteral("appl_regno"),    QStringLiteral("appl_name"),
                                    kRegisteredAt};
    return fields;
}

const QList<ItemColumn> &itemColumns()
{
    return appform::itemColumns();
}

void create(const QSqlDatabase &db)
{
    QSqlDatabase handle = db;
    if (!handle.transaction())
        fail(handle.lastError());
    try {
        QSqlQuery q(handle);
        for (const QString &sql : statements(isPostgres(handle)))
            exec(q, sql);
        if (isPostgres(handle))
            regusers::createGroupRoles(handle);
    } catch (...) {
        handle.rollback();
        throw;
    }
    if (!handle.commit()) {
        const QSqlError error = handle.lastError();
        handle.rollback();
        fail(error);
    }
}

bool exists(const QSqlDatabase &db)
{
    const QStringList tables = db.tables(QSql::Tables);
    return tables.contains(kApplicationTable) && tables.contains(kItemTable)
           && (isPostgres(db) || tables.contains(kUserTable));
}

KeyCounter::KeyCounter(ServerDatabase *database)
    : m_database(database),
      m_query(std::make_unique<SqlStatement>(database->database(), isPostgres(database->database())))
{
    const QSqlDatabase db = database->database();
    const QString sql = isPostgres(db)
                            ? QStringLiteral("SELECT nextval('rvx_application_key_seq')")
                            : QStringLiteral("UPDATE rvx_counter SET next_value = "
                                             "MAX(next_value, (SELECT COALESCE(MAX(app_key), 0) + 1 FROM rvx_application)) + 1 "
                                             "WHERE name = 'application' RETURNING next_value - 1");
    if (!m_query->prepare(sql))
        sqlerrors::raise(m_database, m_query->lastError());
}

KeyCounter::~KeyCounter() = default;

qint64 KeyCounter::next()
{
    if (!m_query->exec())
        sqlerrors::raise(m_database, m_query->lastError());
    if (!m_query->next()) {
        m_query->finish();
        throw EDatabaseError(msg(Msg::RegisterNoNewKey));
    }
    const qint64 key = m_query->value(0, ftLargeint).toLongLong();
    m_query->finish();
    return key;
}

void prepareConnection(const QSqlDatabase &db)
{
    if (isPostgres(db))
        return;
    QSqlQuery q(db);
    // SQLite ignores this setting inside a transaction, so the connection must be prepared before
    // one is opened.
    exec(q, QStringLiteral("PRAGMA foreign_keys = ON"));
    exec(q, QStringLiteral("PRAGMA case_sensitive_like = ON"));
}

} // namespace regschema
