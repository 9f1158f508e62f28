// libpq, the library under Qt's PostgreSQL driver, reached at run time
// instead of linked: linked, it and the libraries it needs (TLS, Kerberos,
// LDAP) are loaded and set up at every start of every program, also of one
// that works on SQLite only, which costs milliseconds a start. Whenever
// there is a PostgreSQL connection or result to ask, Qt's driver has
// loaded libpq already; these are its functions. GUI thread only.
#pragma once

#include <libpq-fe.h>

namespace libpq {

struct Functions {
    decltype(&::PQhost) host;
    decltype(&::PQport) port;
    decltype(&::PQclientEncoding) clientEncoding;
    decltype(&::pg_encoding_to_char) encodingToChar;
    decltype(&::PQresultStatus) resultStatus;
    decltype(&::PQnfields) nfields;
    decltype(&::PQbinaryTuples) binaryTuples;
    decltype(&::PQftype) ftype;
    decltype(&::PQgetisnull) getisnull;
    decltype(&::PQgetvalue) getvalue;
    decltype(&::PQgetlength) getlength;
    // The socket of a link, for the watch on a server that stops answering.
    decltype(&::PQsocket) socket;
    // A login of our own that tells why the server refused one (PgLogin.h),
    // and a password's verifier.
    decltype(&::PQconnectStartParams) connectStartParams;
    decltype(&::PQconnectPoll) connectPoll;
    decltype(&::PQstatus) status;
    decltype(&::PQsetErrorVerbosity) setErrorVerbosity;
    decltype(&::PQconnectionNeedsPassword) connectionNeedsPassword;
    decltype(&::PQconnectionUsedPassword) connectionUsedPassword;
    decltype(&::PQerrorMessage) errorMessage;
    decltype(&::PQuser) user;
    decltype(&::PQfinish) finish;
    decltype(&::PQencryptPasswordConn) encryptPasswordConn;
    decltype(&::PQfreemem) freemem;
};

// The functions of libpq (loaded, or found loaded, on first use); null when
// it cannot be loaded or lacks one of them.
const Functions *functions();

} // namespace libpq
