// The application register's start-up (unit RVX3402), on the family's
// start-up (baseform/widgets/ProgramStart.h): the modules' initialisation,
// the data module, the register form as the main window (its creation runs
// the server set-up, which re-points the module's connection at the broker
// when QVDACFG.ini lists servers), the database and the user's rights, the
// event loop until the form closes, then the form's and the module's
// destruction.
//
// The database: the environment variable RVX3402_DB when it is set and not
// empty (what rvxtool's --db takes: an SQLite file or a postgresql:// URI);
// otherwise the shared PostgreSQL database through the broker when
// QVDACFG.ini lists servers; otherwise the embedded SQLite file in the
// user's data folder, created with its tables on first start.
// The clerk: parameter 1 when the launcher started the program (six or
// more parameters) and gave one, else the login name. On PostgreSQL the
// program logs in as the clerk's own role (the site file's user is not
// used: one user for every desk is what the database could not tell
// apart), its password from ~/.pgpass, PGPASSWORD or the login box, and
// the rights are that role's privileges. On SQLite the rights are those of
// the operating system's login; a parameter 1 that differs is not trusted
// and is noted in Action.Log. Cancelling the login box ends the start
// (exit code 0, nothing shown).
#pragma once

#include "register/DatabaseTarget.h"

#include <QString>

class TRVX3402FM;

namespace rvx3402 {

// The environment variable that names the database.
inline constexpr const char *DatabaseVariable = "RVX3402_DB";

// The --db-like text of the database the program opens ("" for the
// embedded default) and whether the form's server set-up made a broker.
QString databaseText();
bool brokerCreated(const TRVX3402FM &form);
// The clerk as the launcher names it (see above).
QString clerkLogin(const TRVX3402FM &form);
// The database the program opens, with the clerk's role on PostgreSQL.
DatabaseTarget databaseTarget(const TRVX3402FM &form);
// The user whose rights apply on `target`.
QString rightsUser(const TRVX3402FM &form, const DatabaseTarget &target);

} // namespace rvx3402

// Runs the program; returns its exit code (1 when the database cannot be
// opened: its message was shown). With RVX_EXIT_AFTER_SHOW set, as
// rvx3401: "shown" on standard output once the window has been painted,
// then the window closes.
int RunRegisterProgram(int &argc, char **argv);
