#include "data/sql/LibPq.h"

#include <QLibrary>

namespace libpq {

namespace {

template <typename F>
bool resolve(QLibrary &library, const char *name, F &function)
{
    function = reinterpret_cast<F>(library.resolve(name));
    return function != nullptr;
}

} // namespace

const Functions *functions()
{
    static const Functions *loaded = [] () -> const Functions * {
        // The major version Qt's driver and these headers are built for
        // (libpq.so.5); elsewhere the library has no version in its name.
        static QLibrary library(QStringLiteral("pq"), 5);
        if (!library.load())
            library.setFileName(QStringLiteral("libpq"));
        static Functions f;
        const bool all = resolve(library, "PQhost", f.host) && resolve(library, "PQport", f.port)
                         && resolve(library, "PQclientEncoding", f.clientEncoding)
                         && resolve(library, "pg_encoding_to_char", f.encodingToChar)
                         && resolve(library, "PQresultStatus", f.resultStatus)
                         && resolve(library, "PQnfields", f.nfields)
                         && resolve(library, "PQbinaryTuples", f.binaryTuples)
                         && resolve(library, "PQftype", f.ftype) && resolve(library, "PQgetisnull", f.getisnull)
                         && resolve(library, "PQgetvalue", f.getvalue) && resolve(library, "PQgetlength", f.getlength)
                         && resolve(library, "PQsocket", f.socket)
                         && resolve(library, "PQconnectStartParams", f.connectStartParams)
                         && resolve(library, "PQconnectPoll", f.connectPoll) && resolve(library, "PQstatus", f.status)
                         && resolve(library, "PQsetErrorVerbosity", f.setErrorVerbosity)
                         && resolve(library, "PQconnectionNeedsPassword", f.connectionNeedsPassword)
                         && resolve(library, "PQconnectionUsedPassword", f.connectionUsedPassword)
                         && resolve(library, "PQerrorMessage", f.errorMessage) && resolve(library, "PQuser", f.user)
                         && resolve(library, "PQfinish", f.finish)
                         && resolve(library, "PQencryptPasswordConn", f.encryptPasswordConn)
                         && resolve(library, "PQfreemem", f.freemem);
        return all ? &f : nullptr;
    }();
    return loaded;
}

} // namespace libpq
