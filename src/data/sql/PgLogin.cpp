#include "data/sql/PgLogin.h"

#include "data/sql/LibPq.h"

#include <QDeadlineTimer>
#include <QSqlDriver>
#include <QVariant>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace pglogin {
namespace {

// invalid_password: the server's answer to a wrong password, and to a
// role that does not exist (which it does not tell apart), as a verbose
// error message carries it ("FATAL:  28P01: ...").
constexpr const char *kInvalidPassword = "28P01";

} // namespace

Probe probe(const Parameters &parameters)
{
    // Kept alive while libpq reads them.
    std::vector<QByteArray> texts;
    std::vector<const char *> keys;
    std::vector<const char *> values;
    const auto add = [&](const char *key, const QString &value) {
        if (value.isEmpty())
            return;
        texts.push_back(value.toUtf8());
        keys.push_back(key);
        values.push_back(texts.back().constData());
    };
    texts.reserve(8);
    add("host", parameters.hosts.join(QLatin1Char(',')));
    add("port", parameters.ports.join(QLatin1Char(',')));
    add("dbname", parameters.database);
    add("user", parameters.user);
    add("password", parameters.password);
    add("target_session_attrs", parameters.targetSessionAttrs);
    if (parameters.connectTimeout > 0)
        add("connect_timeout", QString::number(parameters.connectTimeout));
    keys.push_back(nullptr);
    values.push_back(nullptr);

    Probe result;
    const libpq::Functions *pq = libpq::functions();
    PGconn *conn = pq ? pq->connectStartParams(keys.data(), values.data(), 0) : nullptr;
    for (QByteArray &text : texts)
        text.fill('\0');
    if (!conn)
        return result;
    // The server's errors with their SQLSTATE, whatever language it speaks.
    pq->setErrorVerbosity(conn, PQERRORS_VERBOSE);
    // Asynchronous, so libpq does not enforce connect_timeout: a deadline of our own, a try a host.
    const int perHost = parameters.connectTimeout > 0 ? parameters.connectTimeout : 10;
    const QDeadlineTimer deadline(qint64(perHost) * 1000 * std::max<qsizetype>(1, parameters.hosts.size()));
    PostgresPollingStatusType polling = pq->status(conn) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
    while (polling != PGRES_POLLING_OK && polling != PGRES_POLLING_FAILED) {
        pollfd socket{pq->socket(conn), short(polling == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        if (socket.fd < 0 || deadline.hasExpired())
            break;
        const int ready = ::poll(&socket, 1, int(std::min<qint64>(deadline.remainingTime(), 1000)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0)
            polling = pq->connectPoll(conn);
    }
    if (pq->status(conn) == CONNECTION_OK)
        result.outcome = Outcome::Connected;
    else if (pq->connectionNeedsPassword(conn))
        result.outcome = Outcome::PasswordMissing;
    else if (pq->connectionUsedPassword(conn) && std::strstr(pq->errorMessage(conn), kInvalidPassword))
        result.outcome = Outcome::PasswordRefused;
    if (const char *user = pq->user(conn))
        result.user = QString::fromUtf8(user);
    pq->finish(conn);
    return result;
}

QByteArray passwordVerifier(const QSqlDatabase &db, const QString &role, const QString &password)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "pg_conn*") != 0)
        return {};
    PGconn *conn = *static_cast<PGconn *const *>(handle.data());
    const libpq::Functions *pq = libpq::functions();
    if (!conn || !pq)
        return {};
    QByteArray clear = password.toUtf8();
    // NULL: the algorithm the server's password_encryption names.
    char *encrypted = pq->encryptPasswordConn(conn, clear.constData(), role.toUtf8().constData(), nullptr);
    clear.fill('\0');
    if (!encrypted)
        return {};
    const QByteArray verifier(encrypted);
    std::memset(encrypted, 0, std::strlen(encrypted));
    pq->freemem(encrypted);
    return verifier;
}

void wipe(QString &text)
{
    if (!text.isDetached()) {
        text = QString();  // shared: the other holder keeps its copy
        return;
    }
    text.fill(QChar(u'\0'));
    text.clear();
}

} // namespace pglogin
