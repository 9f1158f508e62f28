// The application register's tables, the same on SQLite and PostgreSQL:
//
//   rvx_application  one row per registered application: app_key (the key
//                    the program shows, a whole number the register hands
//                    out), the seventeen header fields under their names in
//                    the data file, registered_at ("yyyy-MM-dd HH:mm:ss",
//                    local time) and source_file (the file's name, without
//                    its folder). imp_appl_cust is unique: an import
//                    declaration is registered once.
//   rvx_item         the goods items: app_key + line_no (the item's line in
//                    the file, from 1) as the key, the ten cells as text
//                    exactly as the file holds them; app_key refers to its
//                    application (deleted with it; checked at the commit,
//                    so the items of a new application may be written
//                    before it).
//                    The fields a clerk finds an application by (the
//                    declaration numbers, the applicant's code and name,
//                    when it was registered) are indexed for query by
//                    form's prefix match: on PostgreSQL by text_pattern_ops,
//                    which serves LIKE in any collation; on SQLite plainly,
//                    which serves LIKE because every connection makes LIKE
//                    tell letter case apart (prepareConnection).
//   rvx_user         login_name and the four rights (0 or 1 each);
//                    SQLite only: on PostgreSQL the rights are the roles'
//                    privileges (RegisterUsers.h), granted to four group
//                    roles that create() makes.
//   rvx_counter      the next application key (SQLite; PostgreSQL uses the
//                    sequence rvx_application_key_seq).
//
// Every value of the data file is stored as text (a cell "$1F" stays "$1F"),
// so an application comes back out as the file it came in. The fields,
// their lengths and which must be filled come from the application form's
// definition (entry/ApplicationForm.h). QtCore and QtSql only.
#pragma once

#include "entry/ApplicationForm.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <memory>

class ServerDatabase;
class SqlStatement;

namespace regschema {

inline const QString kApplicationTable = QStringLiteral("rvx_application");
inline const QString kItemTable = QStringLiteral("rvx_item");
inline const QString kUserTable = QStringLiteral("rvx_user");

inline const QString kKey = QStringLiteral("app_key");
inline const QString kLineNo = QStringLiteral("line_no");
inline const QString kRegisteredAt = QStringLiteral("registered_at");
inline const QString kSourceFile = QStringLiteral("source_file");

// The seventeen header fields by their names in the data file, in the
// order of its header lines (kind, imp_appl_cust, ..., goods_st_addr).
const QStringList &headerFields();

// The header fields (and registered_at) with an index of their own, named
// rvx_application_FIELD.
const QStringList &indexedFields();

// The item columns, rvx_item's fields: the goods columns of the entry
// form's grid, each with its field, its grid column and its header text
// (row 0), which names the cell in the file.
using ItemColumn = appform::ItemColumn;
const QList<ItemColumn> &itemColumns();

// Creates what is missing (tables, indexes, the sequence or counter); what
// exists is left alone, so running it again changes nothing; on PostgreSQL
// also the group roles and their grants. One transaction. EDatabaseError
// with the database's message when it fails (ERoleAdmin: the role may not
// make roles).
void create(const QSqlDatabase &db);
// The tables exist (rvx_user on SQLite only).
bool exists(const QSqlDatabase &db);

// Hands out new application keys, never one handed out before, also
// across desks: PostgreSQL's sequence, SQLite's counter row (never below a
// key already stored), inside the caller's transaction when one is open.
// The statement is prepared once (on SQLite run straight through the
// library); the object belongs to one connection.
// A lost link is told to `database` (its transaction is over), so the
// connection knows to replace it.
class KeyCounter {
public:
    explicit KeyCounter(ServerDatabase *database);
    ~KeyCounter();
    qint64 next();

private:
    ServerDatabase *m_database;
    std::unique_ptr<SqlStatement> m_query;
};

// What every new SQLite connection is told, as PostgreSQL does it anyway:
// check the references (SQLite checks them only when asked), and let LIKE
// tell letter case apart (comparisons are exact). Nothing on PostgreSQL.
void prepareConnection(const QSqlDatabase &db);

} // namespace regschema
