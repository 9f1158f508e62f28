// The register's users and their rights: who may add, modify, delete and
// query applications.
//
// On SQLite, the user table rvx_user: a user the table does not list may
// query only; while the table is empty (a fresh database) everyone has all
// four rights, so the first clerk can start work and set up the others. A
// local file is one desk's: these rights are a convenience, its file
// permissions its protection.
//
// On PostgreSQL the database is the guard: a clerk is a role of its own
// and the rights are the role's privileges on the register's tables,
// granted through four group roles of the database (named after it):
// DB_query SELECT, DB_add INSERT (and the key sequence's USAGE), DB_modify
// UPDATE, DB_delete DELETE, each on rvx_application and rvx_item. The
// rights are read back with has_table_privilege, so they are what the
// server allows by whatever way it was granted (a group, a grant of its
// own, owning the tables). There is no user table. QtCore and QtSql only.
#pragma once

#include "datacore/Zt3USER.h"

#include "data/DataErrors.h"

#include <QSqlDatabase>
#include <QString>

// The server refused to make or change a role: the connection's role may
// not (the message says what is needed and the server's reason).
RVX_DECLARE_EXCEPTION(ERoleAdmin, EDatabaseError)

namespace regusers {

// The rights of `login` by the rule above.
TUserRights rightsOf(const QSqlDatabase &db, const QString &login);
// The table lists nobody.
bool isEmpty(const QSqlDatabase &db);
// Adds `login` with `rights`, or sets the rights of a listed one.
void setRights(const QSqlDatabase &db, const QString &login, TUserRights rights);

// PostgreSQL. The group role of `right` on the database named `database`;
// EDatabaseError when the name would be too long for a role.
QString groupRole(const QString &database, TUserRight right);
// Creates the group roles that are missing and grants them their
// privileges on the tables (rvxtool init, run by the tables' owner; making
// a role needs CREATEROLE). ERoleAdmin when the server refuses.
void createGroupRoles(const QSqlDatabase &db);
// The rights of `role` ("": the connection's own) as its privileges give
// them. EDatabaseError (Msg::RoleMissing) for a role the server does not have.
TUserRights privilegesOf(const QSqlDatabase &db, const QString &role = {});
// The role the connection logged in as and the rights its privileges give,
// in one statement.
struct RoleRights {
    QString role;
    TUserRights rights;
};
RoleRights currentRoleRights(const QSqlDatabase &db);
// Creates the login role `login` when missing (without a password unless
// one is given, which the server gets as its verifier, never as text),
// grants it the group roles of `rights` and revokes the others; one
// transaction. ERoleAdmin when the connection's role may not (the owner
// needs CREATEROLE, or ADMIN OPTION on the groups).
void setRoleRights(const QSqlDatabase &db, const QString &login, TUserRights rights, const QString &password = {});

// "add,modify,delete,query" (any of them, in any order, commas between),
// "all" or "none". Throws EConvertError (Msg::RegisterBadRights) otherwise.
TUserRights parseRights(const QString &text);
// The rights as parseRights reads them ("none" for no rights).
QString rightsText(TUserRights rights);

} // namespace regusers
