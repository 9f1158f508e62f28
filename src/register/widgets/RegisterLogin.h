// The register window's start on its database: OpenDatabase, and on
// PostgreSQL, while the server wants a password libpq does not have (or
// refuses the one typed), the base form's login box for the clerk's role
// (DatabaseLogin.h). GUI thread only.
#pragma once

#include "register/DatabaseTarget.h"

class RVX3402DM;

// Opens `target` in `dm`; false when the clerk cancelled the login box
// (the module stays closed). Other failures are raised as OpenDatabase
// raises them.
bool OpenWithLogin(RVX3402DM &dm, const DatabaseTarget &target);
