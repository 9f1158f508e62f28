// The base form's login to a database server at the start: the connect is
// tried with what libpq finds itself (~/.pgpass, PGPASSWORD, the site's
// trusted authentication); while the server wants a password it did not
// get, or refuses the one typed, the login box asks (dialogs::askPassword,
// which tests script) and the connect is tried again with what was typed.
// The typed password goes to that one connect and is wiped after it. GUI
// thread only.
#pragma once

#include <QString>

#include <functional>
#include <optional>

// One try of the connect. `password` is null for the first try (none
// typed). Returns nothing when connected; else what the login box says
// (the server wants a password, or refused the one sent). Any other
// failure is raised.
using LoginAttempt = std::function<std::optional<QString>(const QString &password)>;

// Tries until connected (true) or the user cancels the login box (false).
bool ConnectWithLogin(const QString &user, const LoginAttempt &attempt);
