#include "data/sql/PgLogin.h"

#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>

#include <cstring>
#include <vector>

namespace pglogin {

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

    PGconn *conn = PQconnectdbParams(keys.data(), values.data(), 0);
    for (QByteArray &text : texts)
        text.fill('\0');
    Probe result;
    if (!conn)
        return result;
    if (PQstatus(conn) == CONNECTION_OK)
        result.outcome = Outcome::Connected;
    else if (PQconnectionNeedsPassword(conn))
        result.outcome = Outcome::PasswordMissing;
    else if (PQconnectionUsedPassword(conn))
        result.outcome = Outcome::PasswordRefused;
    if (const char *user = PQuser(conn))
        result.user = QString::fromUtf8(user);
    PQfinish(conn);
    return result;
}

QByteArray passwordVerifier(const QSqlDatabase &db, const QString &role, const QString &password)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "pg_conn*") != 0)
        return {};
    PGconn *conn = *static_cast<PGconn *const *>(handle.data());
    if (!conn)
        return {};
    QByteArray clear = password.toUtf8();
    // NULL: the algorithm the server's password_encryption names.
    char *encrypted = PQencryptPasswordConn(conn, clear.constData(), role.toUtf8().constData(), nullptr);
    clear.fill('\0');
    if (!encrypted)
        return {};
    const QByteArray verifier(encrypted);
    std::memset(encrypted, 0, std::strlen(encrypted));
    PQfreemem(encrypted);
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
