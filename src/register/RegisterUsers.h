// The register's users and their rights (rvx_user): who may add, modify,
// delete and query applications. A user the table does not list may query
// only; while the table is empty (a fresh database) everyone has all four
// rights, so the first clerk can start work and set up the others.
// QtCore and QtSql only.
#pragma once

#include "datacore/Zt3USER.h"

#include <QSqlDatabase>
#include <QString>

namespace regusers {

// The rights of `login` by the rule above.
TUserRights rightsOf(const QSqlDatabase &db, const QString &login);
// The table lists nobody.
bool isEmpty(const QSqlDatabase &db);
// Adds `login` with `rights`, or sets the rights of a listed one.
void setRights(const QSqlDatabase &db, const QString &login, TUserRights rights);

// "add,modify,delete,query" (any of them, in any order, commas between),
// "all" or "none". Throws EConvertError (Msg::RegisterBadRights) otherwise.
TUserRights parseRights(const QString &text);
// The rights as parseRights reads them ("none" for no rights).
QString rightsText(TUserRights rights);

} // namespace regusers
