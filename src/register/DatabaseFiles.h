// The files an open SQLite database lives in: the database file and the
// journal, write-ahead log and shared-memory index beside it. An export
// that named one of them would replace the register with one data file.
// Files are compared as files (device and inode), so a link, a hard link or
// a relative path to them is found too; a name that does not exist yet is
// compared by its folder's real path. QtCore only.
#pragma once

#include <QString>

namespace regfiles {

// Whether writing `path` would write over the SQLite database `databaseFile`
// or one of its side files.
bool isDatabaseFile(const QString &path, const QString &databaseFile);

} // namespace regfiles
