// The data layer's failures. EDatabaseError carries the database's own
// message (and, where one exists, its native error code in the text);
// a lost connection is an EDatabaseError as well, never a silent success.
#pragma once

#include "platform/Exceptions.h"

RVX_DECLARE_EXCEPTION(EDatabaseError, Exception)
// Another writer held the database past the wait (SQLite's busy timeout).
RVX_DECLARE_EXCEPTION(EDatabaseBusy, EDatabaseError)
// The database refused a statement for want of a privilege (PostgreSQL's
// SQLSTATE 42501): the role may not do that, whatever the client allowed.
RVX_DECLARE_EXCEPTION(EPrivilegeRefused, EDatabaseError)

// A connect the server refused at the login: it asked for a password that
// libpq did not have (none given, none in ~/.pgpass or PGPASSWORD), or it
// refused the one sent. The message names the role and the database, never
// the password.
class ELoginRequired : public EDatabaseError {
public:
    enum class Reason { PasswordMissing, PasswordRefused };
    ELoginRequired(Reason reason, QString message) : EDatabaseError(std::move(message)), m_reason(reason) {}
    const char *className() const noexcept override { return "ELoginRequired"; }
    Reason reason() const noexcept { return m_reason; }

private:
    Reason m_reason;
};
