// Logging in to PostgreSQL with libpq's own rules: the password from the
// connection, else libpq's ~/.pgpass or PGPASSWORD, else none (the
// site's trusted authentication, as pg_hba.conf says). Qt's driver drops
// libpq's connection when a connect fails and reports no SQLSTATE for it,
// so a failed connect is tried once more here to learn whether the
// server wanted a password: none was found, or the one sent was refused.
// And a role's password as the server stores it (a SCRAM verifier, made
// on this side), so that no password travels in an SQL text. QtSql and
// libpq; GUI thread only.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace pglogin {

// What libpq is given: the host and port lists, the database, the role
// and the password ("" for libpq's own sources).
struct Parameters {
    QStringList hosts;
    QStringList ports;
    QString database;
    QString user;
    QString password;
    QString targetSessionAttrs;  // "" for any
    int connectTimeout = 10;     // seconds, 0 for libpq's default
};

enum class Outcome {
    Connected,        // it works now (the failure was passing)
    PasswordMissing,  // the server asked for a password and libpq had none
    PasswordRefused,  // a password was sent and the server refused it
    OtherFailure,     // no password was asked for: down, refused by pg_hba.conf, ...
};

struct Probe {
    Outcome outcome = Outcome::OtherFailure;
    QString user;  // the role libpq logged in as or tried (its default: the login name)
};

// Connects as `parameters` say and tells what came of it; closes again.
// Refused: a password was sent and the server answered invalid_password
// (28P01), also for a role that does not exist, which the server does not
// tell apart from a wrong password. A database that does not exist, a
// pg_hba.conf refusal or a server down is an OtherFailure.
Probe probe(const Parameters &parameters);

// The verifier the server keeps for `password` of `role`, in the form the
// server's password_encryption asks for, computed by libpq on the open
// connection `db`; empty when it cannot (no libpq connection).
QByteArray passwordVerifier(const QSqlDatabase &db, const QString &role, const QString &password);

// Overwrites the text's characters before it is let go (a best effort:
// copies made elsewhere are not reached).
void wipe(QString &text);

} // namespace pglogin
