#include "register/RegisterUsers.h"

#include "data/DataErrors.h"
#include "resources/Messages.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace regusers {
namespace {

struct RightName {
    TUserRight right;
    const char *name;
};
constexpr RightName kNames[] = {{urAdd, "add"}, {urModify, "modify"}, {urDelete, "delete"}, {urQuery, "query"}};

[[noreturn]] void fail(const QSqlQuery &q)
{
    throw EDatabaseError(msg(Msg::StatementFailed).arg(q.lastError().text()));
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
    if (q.next()) {
        TUserRights rights;
        for (int i = 0; i < 4; ++i)
            if (q.value(i).toInt() != 0)
                rights |= kNames[i].right;
        return rights;
    }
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

TUserRights parseRights(const QString &text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("all"))
        return AllUserRights;
    if (t == QLatin1String("none"))
        return {};
    TUserRights rights;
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
    return names.isEmpty() ? QStringLiteral("none") : names.join(QLatin1Char(','));
}

} // namespace regusers
