// The resolver: a delta of the client dataset written to the update table
// as INSERT, UPDATE and DELETE statements, in order, inside one transaction
// (or a savepoint of the caller's). Updates and deletes find their row by
// the key and the original values, so a row changed meanwhile is refused
// with code 1; a duplicate key is 9729 on insert and 9996 on update; other
// refusals keep the database's code and message (see SqlProvider.h).
#pragma once

#include "data/Provider.h"

class ServerDatabase;
class SqlStatementCache;

namespace sqlresolver {

// Applies `delta` (whose description can be modified) on `database`,
// preparing its statements into `statements`. Refused records do not stop
// the apply until more than maxErrors were refused (-1: no limit); then
// nothing is kept. Raises EDatabaseError when the delta cannot be applied
// at all; then nothing is kept.
ApplyResult applyDelta(ServerDatabase *database, const Delta &delta, int maxErrors, SqlStatementCache &statements);

} // namespace sqlresolver
