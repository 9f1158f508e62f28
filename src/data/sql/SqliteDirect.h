// Qt's SQLite statements run straight through the SQLite library under
// Qt's driver (QSqlResult::handle gives the statement): a value read goes
// into a row store without a QVariant, and a value bound and a statement
// run skip Qt's per-value work. The statement stays Qt's: Qt prepares it
// and finalizes it (also when the connection closes), so a caller that
// keeps it while other code runs asks for it anew before using it again.
//
// The build uses this only when Qt's SQLite driver links the same shared
// SQLite library (checked when configuring, RVX_SQLITE_DIRECT); otherwise
// statement() is always null and everything goes through Qt SQL.
#pragma once

#include "data/DataTypes.h"

#include <QByteArray>
#include <QSqlError>
#include <QVariant>

#include <optional>
#include <vector>

class QSqlDatabase;
class QSqlQuery;
class RowStore;
struct sqlite3_stmt;

namespace sqlitedirect {

// The SQLite statement of a prepared QSQLITE query; null for another
// driver, a query Qt has let go of (its connection closed), or a build
// without the direct path.
sqlite3_stmt *statement(const QSqlQuery &query);

// Qt has just returned a row of `columns` values from the statement and
// the statement still stands on it.
bool standsOnRow(sqlite3_stmt *stmt, int columns);

enum class Step { Row, Done, Failed };
Step step(sqlite3_stmt *stmt);
// The error of the failed step, in the form Qt's driver gives it (the
// extended result code as the native code).
QSqlError stepError(sqlite3_stmt *stmt);
// Ends a run: the statement can be bound and run again.
void reset(sqlite3_stmt *stmt);
// Rows the last finished INSERT, UPDATE or DELETE of its connection changed.
int changes(sqlite3_stmt *stmt);

// Whether the connection of an open QSQLITE database stands inside a
// transaction (sqlite3_get_autocommit); nothing for another driver or a
// build without the direct path.
std::optional<bool> inTransaction(const QSqlDatabase &db);

// Column `column` of the current row, as Qt's driver gives it and then in
// the form a field of `type` keeps (sqlvalues::fromDatabase).
QVariant value(sqlite3_stmt *stmt, int column, FieldType type);
// The same into a row store.
void read(sqlite3_stmt *stmt, int column, FieldType type, RowStore &rows, qint32 row);

// Binds parameter `index` (0-based): dates, times and Booleans in the
// forms sqlvalues::toDatabase gives them for SQLite, the others as Qt's
// driver binds them. Texts are encoded into `buffers`, which must outlive
// the run.
void bind(sqlite3_stmt *stmt, int index, const QVariant &value, std::vector<QByteArray> &buffers);

} // namespace sqlitedirect
