#include "register/RegisterUsers.h"

#include "data/DataErrors.h"
#include "data/sql/PgLogin.h"
#include "register/RegisterSchema.h"
#include "resources/Messages.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace regusers {
namespace {

struct RightName {
    TUserRight right;
    const char *name;
};
// Keep this order in step with the SQL below. With modify placed first, may_add would grant the
// modify right.
constexpr RightName kNames[] = {{urAdd, "add"}, {urModify, "modify"}, {urDelete, "delete"}, {urQuery, "query"}};

[[noreturn]] void fail(const QSqlQuery &q)
{
    if (q.driver() && q.driver()->dbmsType() == QSqlDriver::PostgreSQL
        && q.lastError().nativeErrorCode() == QLatin1String("42501"))
        throw EPrivilegeRefused(msg(Msg::NoPrivilege));
    throw EDatabaseError(msg(Msg::StatementFailed).arg(q.lastError().text()));
}

// --- PostgreSQL: roles

constexpr int kMaxIdentifier = 63;  // bytes of a PostgreSQL name

// A name as an SQL identifier, whatever it holds.
QString quoted(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString literal(const QString &text)
{
    QString q = text;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// What the server gives the role of each right, on both tables.
struct Grant {
    TUserRight right;
    const char *privilege;
};
constexpr Grant kGrants[] = {{urQuery, "SELECT"}, {urAdd, "INSERT"}, {urModify, "UPDATE"}, {urDelete, "DELETE"}};

QString databaseOf(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT current_database()")) || !q.next())
        fail(q);
    return q.value(0).toString();
}

bool roleExists(const QSqlDatabase &db, const QString &role)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"));
    q.addBindValue(role);
    if (!q.exec())
        fail(q);
    return q.next();
}

// Runs a statement on roles or grants: a refusal for want of rights is
// ERoleAdmin, with what the server said.
void execAdmin(QSqlQuery &q, const QString &sql)
{
    if (q.exec(sql))
        return;
    const QSqlError error = q.lastError();
    const QString state = error.nativeErrorCode();
    if (state == QLatin1String("42501") || state == QLatin1String("0LP01"))
        throw ERoleAdmin(msg(Msg::RoleAdminNeeded).arg(error.databaseText().trimmed()));
    fail(q);
}

// One transaction for `work`: all of it or none.
template<class Work>
void inTransaction(const QSqlDatabase &db, Work work)
{
    QSqlDatabase handle = db;
    if (!handle.transaction())
        throw EDatabaseError(msg(Msg::CannotStartTransaction).arg(handle.lastError().text()));
    try {
        work();
    } catch (...) {
        handle.rollback();
        throw;
    }
    if (!handle.commit()) {
        const QSqlError error = handle.lastError();
        handle.rollback();
        throw EDatabaseError(msg(Msg::CannotCommit).arg(error.text()));
    }
}

// has_table_privilege for each right, of the role `r` in the statement.
QString privilegeColumns()
{
    QStringList columns;
    for (const Grant &g : kGrants) {
        QString column = QStringLiteral("has_table_privilege(r, 'rvx_application', '%1') AND "
                                        "has_table_privilege(r, 'rvx_item', '%1')")
                             .arg(QLatin1String(g.privilege));
        if (g.right == urAdd)
            column += QStringLiteral(" AND has_sequence_privilege(r, 'rvx_application_key_seq', 'USAGE')");
        columns.append(column);
    }
    return columns.join(QStringLiteral(", "));
}

// The rights of the privilege columns from `first` on.
TUserRights rightsFrom(const QSqlQuery &q, int first)
{
    TUserRights rights;
    for (int i = 0; i < 4; ++i)
        if (q.value(first + i).toBool())
            rights |= kGrants[i].right;
    return rights;
}

} // namespace

TUserRights rightsOf(const QSqlDatabase &db, const QString &login)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT may_add, may_modify, may_delete, may_query FROM rvx_user WHERE login_name = ?"));
    q.addBindValue(login);
    if (!q.exec())
        fail(q);
    // A listed login is judged by its row alone, so four zeros mean no rights, not even query.
    if (q.next()) {
        TUserRights rights;
        for (int i = 0; i < 4; ++i)
            if (q.value(i).toInt() != 0)
                rights |= kNames[i].right;
        return rights;
    }
    // The first row stored ends the open state: from then on other unlisted logins may only query.
    return isEmpty(db) ? AllUserRights : TUserRights(urQuery);
}

bool isEmpty(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM rvx_user")) || !q.next())
        fail(q);
    return q.value(0).toLongLong() == 0;
}

void setRights(const QSqlDatabase &db, const QString &login, TUserRights rights)
{
    QSqlQuery q(db);
    // The conflict rule rests on login_name being the primary key. An update replaces all four
    // rights and does not add to the old ones.
    const QString sql = QStringLiteral(
        "INSERT INTO rvx_user (login_name, may_add, may_modify, may_delete, may_query) VALUES (?, ?, ?, ?, ?) "
        "ON CONFLICT (login_name) DO UPDATE SET may_add = excluded.may_add, may_modify = excluded.may_modify, "
        "may_delete = excluded.may_delete, may_query = excluded.may_query");
    q.prepare(sql);
    q.addBindValue(login);
    for (const RightName &r : kNames)
        q.addBindValue(rights.testFlag(r.right) ? 1 : 0);
    if (!q.exec())
        fail(q);
}

QString groupRole(const QString &database, TUserRight right)
{
    for (const RightName &r : kNames)
        if (r.right == right) {
            const QString role = database + QLatin1Char('_') + QLatin1String(r.name);
            if (role.toUtf8().size() > kMaxIdentifier)
                throw EDatabaseError(msg(Msg::RoleNameTooLong).arg(database));
            return role;
        }
    return QString();
}

void createGroupRoles(const QSqlDatabase &db)
{
    const QString database = databaseOf(db);
    const QString tables = regschema::kApplicationTable + QStringLiteral(", ") + regschema::kItemTable;
    QSqlQuery q(db);
    for (const Grant &g : kGrants) {
        const QString role = groupRole(database, g.right);
        if (!roleExists(db, role))
            execAdmin(q, QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(quoted(role)));
        execAdmin(q, QStringLiteral("GRANT %1 ON %2 TO %3").arg(QLatin1String(g.privilege), tables, quoted(role)));
        // A new application takes its key from the sequence.
        if (g.right == urAdd)
            execAdmin(q, QStringLiteral("GRANT USAGE ON SEQUENCE rvx_application_key_seq TO %1").arg(quoted(role)));
    }
}

RoleRights currentRoleRights(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT r, %1 FROM (SELECT current_user AS r) AS who").arg(privilegeColumns()))
        || !q.next())
        fail(q);
    return {q.value(0).toString(), rightsFrom(q, 1)};
}

TUserRights privilegesOf(const QSqlDatabase &db, const QString &role)
{
    if (role.isEmpty())
        return currentRoleRights(db).rights;
    if (!roleExists(db, role))
        throw EDatabaseError(msg(Msg::RoleMissing).arg(role));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1 FROM (SELECT CAST(? AS name) AS r) AS who").arg(privilegeColumns()));
    q.addBindValue(role);
    if (!q.exec() || !q.next())
        fail(q);
    return rightsFrom(q, 0);
}

void setRoleRights(const QSqlDatabase &db, const QString &login, TUserRights rights, const QString &password)
{
    if (login.trimmed().isEmpty() || login.contains(QChar(u'\0')) || login.toUtf8().size() > kMaxIdentifier)
        throw EConvertError(msg(Msg::RoleBadName).arg(login));
    const QString database = databaseOf(db);
    inTransaction(db, [&] {
        QSqlQuery q(db);
        if (!roleExists(db, login))
            execAdmin(q, QStringLiteral("CREATE ROLE %1 LOGIN").arg(quoted(login)));
        if (!password.isEmpty()) {
            // The server gets the verifier only: no password in an SQL text.
            const QByteArray verifier = pglogin::passwordVerifier(db, login, password);
            if (verifier.isEmpty())
                throw EDatabaseError(msg(Msg::RoleAdminNeeded).arg(QString()));
            execAdmin(q, QStringLiteral("ALTER ROLE %1 PASSWORD %2").arg(quoted(login), literal(QString::fromLatin1(verifier))));
        }
        for (const Grant &g : kGrants) {
            const QString group = quoted(groupRole(database, g.right));
            execAdmin(q, rights.testFlag(g.right) ? QStringLiteral("GRANT %1 TO %2").arg(group, quoted(login))
                                                   : QStringLiteral("REVOKE %1 FROM %2").arg(group, quoted(login)));
        }
    });
}

TUserRights parseRights(const QString &text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("all"))
        return AllUserRights;
    if (t == QLatin1String("none"))
        return {};
    TUserRights rights;
    // Empty text splits into one empty part and so throws, as does a trailing comma. "Add, query"
    // is accepted, but "add,all" is not, because "all" counts only when it stands alone.
    const QStringList parts = t.split(QLatin1Char(','));
    for (const QString &part : parts) {
        bool known = false;
        for (const RightName &r : kNames)
            if (part.trimmed() == QLatin1String(r.name)) {
                rights |= r.right;
                known = true;
            }
        if (!known)
            throw EConvertError(msg(Msg::RegisterBadRights).arg(text));
    }
    return rights;
}

QString rightsText(TUserRights rights)
{
    QStringList names;
    for (const RightName &r : kNames)
        if (rights.testFlag(r.right))
            names.append(QLatin1String(r.name));
    // The order is that of kNames, so "query,add" comes back as "add,query".
    return names.isEmpty() ? QStringLiteral("none") : names.join(QLatin1Char(','));
}

} // namespace regusers
