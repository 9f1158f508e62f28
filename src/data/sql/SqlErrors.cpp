#include "data/sql/SqlErrors.h"

#include "data/DataErrors.h"
#include "data/Provider.h"
#include "data/sql/ServerDatabase.h"
#include "data/sql/SqliteDirect.h"
#include "resources/Messages.h"

#include <QSqlQuery>

namespace sqlerrors {

namespace {

int base36(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'Z')
        return c.unicode() - u'A' + 10;
    return -1;
}

QString text(const QSqlError &error)
{
    QString t = error.databaseText().trimmed();
    if (t.isEmpty())
        t = error.driverText().trimmed();
    return t;
}
} // namespace

bool connectionLost(const QSqlDatabase &db, const QSqlError &error)
{
    if (!db.isOpen())
        return true;
    if (!isPostgres(db))
        return false;
    const QString state = error.nativeErrorCode();
    if (state == QLatin1String("57014"))
        return false;
    return state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57"));
}

bool transactionLost(const QSqlDatabase &db)
{
    if (!db.isOpen() || db.driverName() != QLatin1String("QSQLITE"))
        return false;
    if (const std::optional<bool> open = sqlitedirect::inTransaction(db))
        return !*open;
    // Without the library's own answer: BEGIN is refused inside a
    // transaction and starts one outside, which is given back at once.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("BEGIN")))
        return false;
    probe.exec(QStringLiteral("ROLLBACK"));
    return true;
}

bool duplicateKey(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("1555") || code == QLatin1String("2067") || code == QLatin1String("23505");
}

bool privilegeRefused(const QSqlDatabase &db, const QSqlError &error)
{
    return isPostgres(db) && error.nativeErrorCode() == QLatin1String("42501");
}

quint16 sqlStateCode(const QString &state)
{
    if (state.size() != 5)
        return 65535;
    bool digits = true;
    for (QChar c : state)
        if (base36(c) < 0)
            return 65535;
        else if (!c.isDigit())
            digits = false;
    if (digits) {
        const int n = state.toInt();
        if (n < 60000)
            return quint16(n);
    }
    return quint16(60000 + 36 * base36(state.at(0)) + base36(state.at(1)));
}

quint16 refusalCode(const QSqlDatabase &db, const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    quint16 n = 65535;
    if (isPostgres(db)) {
        n = sqlStateCode(code);
    } else {
        bool ok = false;
        const int sqlite = code.toInt(&ok);
        if (ok && sqlite > 0 && sqlite <= 65535)
            n = quint16(sqlite);
    }
    // The three reconcile codes say what the provider itself found (a row
    // changed by another desk, a duplicate key); a database error that
    // happens to carry the same number (SQLite's generic SQLITE_ERROR is 1)
    // must not read as one of them.
    if (n == ReconcileChangedByOther || n == ReconcileDuplicateOnInsert || n == ReconcileDuplicateOnUpdate)
        return 65535;
    return n;
}

QString refusalMessage(const QSqlDatabase &db, const QSqlError &error)
{
    if (privilegeRefused(db, error))
        return msg(Msg::NoPrivilege);
    const QString message = text(error);
    if (isPostgres(db) && !error.nativeErrorCode().isEmpty())
        return QLatin1Char('[') + error.nativeErrorCode() + QLatin1String("] ") + message;
    return message;
}

void raise(ServerDatabase *database, const QSqlError &error)
{
    const QSqlDatabase db = database ? database->database() : QSqlDatabase();
    const bool primaryMoved = database && database->wantsPrimary() && error.nativeErrorCode() == QLatin1String("25006");
    if (!database || primaryMoved || connectionLost(db, error)) {
        if (database)
            database->connectionLost();
        throw EDatabaseError(msg(Msg::ConnectionLost).arg(text(error)));
    }
    if (privilegeRefused(db, error))
        throw EPrivilegeRefused(msg(Msg::NoPrivilege));
    throw EDatabaseError(msg(Msg::StatementFailed).arg(refusalMessage(db, error)));
}

} // namespace sqlerrors
