// Where the register's data lives, from the text a user gives (--db):
//   - a path: an SQLite file, created with its tables when missing, but
//     only under a name that ends in .sqlite or .db (a text that is a
//     mistyped URI must not become a new file); an existing file of any name;
//   - postgresql://host[:port]/dbname[?user=NAME[&password=...]] (also
//     postgres://, and user[:password]@host): a shared PostgreSQL database;
//     the hosts may be a list, postgresql://h1:p1,h2,[v6]:p3/dbname: the
//     nodes of one cluster, connected to as one database (the primary for
//     work that may write). Other query options are libpq's settings and
//     go to the connection as given (sslmode=require, application_name=...),
//     except those the connection sets by itself (host, port, dbname,
//     target_session_attrs, options, ...), which are refused.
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
#include <QStringList>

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
    // PostgreSQL: the nodes of a cluster ("host:port" each, an IPv6 host in
    // brackets), from a URI's host list or the site's server list (one
    // listed server too); empty for a URI of one host, which host and port
    // name. host and port are the first node's.
    QStringList nodes;
    QString user;
    QString password;
    QString options;                              // libpq settings, "key='value'" joined with ";"
    bool readOnly = false;                        // the work only reads: a standby may serve it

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
    // The database the register window uses when nothing names one, for a
    // program without the window's broker (rvxtool): the site's cluster
    // when QVDACFG.ini lists servers (section as for `programTitle`,
    // ServerBroker's reading; database and user as for brokered()), its
    // nodes the listed servers in key order; else the embedded default.
    static DatabaseTarget siteDefault(const QString &programTitle = QString());

    // For messages: the file, or postgresql://user@host:port[,host:port...]/db; never the password.
    QString displayText() const;
    // The host as an address takes it: localhost for none, an IPv6 address in brackets.
    QString hostText() const;

    // Sets driver, database, user, password, options, ReadOnly and the
    // address: host:port without a broker; for a list of nodes a broker of
    // the connection's own (named "DatabaseNodes", LoadBalanced, one
    // enabled entry a node); viaBroker leaves the broker settings alone, so
    // the broker the base form set up keeps choosing the server.
    void configure(Connection &connection) const;
};

// The name the user logged in with (the operating system's account).
QString loginName();
