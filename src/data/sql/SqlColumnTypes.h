// The column types of a result: the field type of each column (from the
// update table's declared types when the select reads one table, else from
// Qt's type of the value), and which columns are the table's key, which
// are required, which have a default and which cannot be written back. A
// select that cannot be updated gets the reason (a user-visible text).
#pragma once

#include "data/Provider.h"
#include "data/sql/SqlSelect.h"

class QSqlRecord;
class ServerDatabase;

namespace sqlcolumns {

// The description of the result `record` of the select `a` on `database`.
// Raises EDatabaseError when the table's columns cannot be read.
ResultDescription describe(ServerDatabase *database, const sqlselect::Analysis &a, const QSqlRecord &record);

} // namespace sqlcolumns
