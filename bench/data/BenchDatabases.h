// The databases of the data benchmarks: an SQLite file of N generated item
// rows, cached in the temporary folder by its row count, and a throwaway
// PostgreSQL server (scripts/pg-servers.sh) holding the same rows. Both
// have the table
//
//     item (id INTEGER PRIMARY KEY, code TEXT, name TEXT, price REAL/DOUBLE,
//           made DATE, qty INTEGER)
//
// with an ASCII code, a Chinese name, a float, a date and an integer.
#pragma once

#include <QString>

namespace benchdb {

// The query every scan runs.
inline constexpr const char *ScanSql = "SELECT id, code, name, price, made, qty FROM item ORDER BY id";

// The SQLite file with `rows` rows, made on first use (and kept for later
// runs); raises std::runtime_error when it cannot be made.
QString sqliteFile(int rows);

// A new SQLite file with `rows` rows, for a benchmark that changes them.
QString freshSqliteFile(const QString &name, int rows);

struct PgServer {
    QString host;
    int port = 0;
    QString user;
    QString password;
};

// Starts one throwaway server (once per run; its watchdog stops it when
// this program ends however it ends) and returns where it is.
const PgServer &postgresServer();
// Stops it, when it was started.
void stopPostgresServer();

// Adds a Qt SQL connection named `name` and opens it: QSQLITE on the file
// `database`, or QPSQL on the server's database of that name. Raises
// std::runtime_error when it does not open.
void openQt(const QString &name, const QString &driver, const QString &database);

// Creates a database on the server (once per run).
void createPostgresDatabase(const QString &database);

// Gives the table item of the PostgreSQL connection `connection` exactly
// `rows` rows, made anew when it holds another number.
void fillPostgres(const QString &connection, int rows);

} // namespace benchdb
