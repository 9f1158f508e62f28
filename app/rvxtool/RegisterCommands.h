// rvxtool's commands on the application register, through its data module
// (the same cores, checks and query by form as the register window):
//   register --db DB FILE...    one line per file: "FILE: registered KEY"
//                               or "FILE: " and why it was refused; exit 0
//                               when all were registered, 1 when any was not
//   export --db DB KEY OUT      the application KEY as a data file; exit 1
//                               when there is no such application
//   find --db DB FIELD=TEXT...  one KEY per matching application, in key order
//   init --db DB                creates the register's tables (idempotent)
//   user --db DB [--password-file FILE] LOGIN [RIGHTS]
//                               shows or sets a user's rights (PostgreSQL:
//                               the role's groups; FILE's first line its
//                               password)
// Exit 2 for a usage error, a database that cannot be opened or an export
// onto the open database file. "--" ends the options. Without
// --db: the database the register window uses (the cluster that
// QVDACFG.ini lists, else the embedded default). find and export only
// read: on a cluster a standby may serve them. A reason that spans lines is put on
// one (its line breaks become blanks). A PostgreSQL login that wants a
// password libpq does not have ends with exit 2, saying where to put it.
#pragma once

#include "RvxTool.h"

#include <QStringList>

namespace rvxtool {

// Whether `command` is one of the register's commands.
bool isRegisterCommand(const QString &command);
// Runs it; `progress` (may be empty) hears "n/total FILE" while register
// runs; `output` (may be empty) takes register's lines as they are decided.
Result runRegisterCommand(const QString &command, const QStringList &args, const Progress &progress,
                          const Output &output = {});

extern const char *const kRegisterUsage;

} // namespace rvxtool
