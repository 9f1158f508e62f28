// Where the register's data lives, from the text a user gives (--db):
//   - a path: an SQLite file, created with its tables when missing, but
//     only under a name that ends in .sqlite or .db (a text that is a
//     mistyped URI must not become a new file); an existing file of any name;
//   - postgresql://host[:port]/dbname[?user=NAME[&password=...]] (also
//     postgres://, and user[:password]@host): a shared PostgreSQL database.
// Without a text, the embedded default: register.sqlite in the user's data
// folder, the family's part of it (GenericDataLocation/Zantor/RVX3402), the
// same for the window and rvxtool whatever the program's title. A password is kept in memory
// only; displayText() and every message leave it out. Better than a
// password in the text is libpq's own password file (~/.pgpass) or
// PGPASSWORD, which a connection without a password falls back to.
// QtCore only.
#pragma once

#include "platform/Exceptions.h"

#include <QString>

class Connection;

// The --db text or the database it names cannot be used (the message says
// why, in the user's words).
RVX_DECLARE_EXCEPTION(EDatabaseTarget, Exception)

struct DatabaseTarget {
    QString driver = QStringLiteral("QSQLITE");  // or "QPSQL"
    QString databaseName;                         // SQLite: the file; PostgreSQL: the database
    QString host;                                 // PostgreSQL only; empty: localhost
    int port = 5432;
    bool viaBroker = false;                       // PostgreSQL: the server comes from the broker
    QString user;
    QString password;

    bool isPostgres() const { return driver == QLatin1String("QPSQL"); }

    // Parses a --db text; EDatabaseTarget for a URI it cannot use (an
    // unknown scheme, one that does not parse, no database name, a bad
    // port) and for a missing file that is not named as a database. An
    // empty text is the embedded default.
    static DatabaseTarget parse(const QString &text);
    // The SQLite file in the user's data folder.
    static DatabaseTarget embeddedDefault();
    static QString defaultSqlitePath();
    // The shared database for a site whose QVDACFG.ini lists servers: the
    // servers come from the broker; the database name and the user from the
    // file's section "RVX3402" (keys "database", "user"), by default
    // "rvx3402" and the login name.
    static DatabaseTarget brokered();

    // For messages: the file, or postgresql://user@host:port/db; never the password.
    QString displayText() const;
    // The host as an address takes it: localhost for none, an IPv6 address in brackets.
    QString hostText() const;

    // Sets driver, database, user, password and the address (host:port,
    // without the broker); viaBroker leaves the broker settings alone, so
    // the broker the base form set up keeps choosing the server.
    void configure(Connection &connection) const;
};

// The name the user logged in with (the operating system's account).
QString loginName();
