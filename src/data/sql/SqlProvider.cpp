#include "data/sql/SqlProvider.h"

#include "data/sql/ServerDatabase.h"
#include "data/sql/SqlColumnTypes.h"
#include "data/sql/SqlCursor.h"
#include "data/sql/SqlErrors.h"
#include "data/sql/SqlResolver.h"
#include "data/sql/SqlSelect.h"
#include "data/sql/SqlStatementCache.h"
#include "data/sql/SqlValues.h"
#include "resources/Messages.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

ServerDatabase *liveDatabase(const QPointer<ServerDatabase> &database)
{
    if (!database)
        throw EDatabaseError(msg(Msg::DatabaseGone));
    if (!database->database().isOpen()) {
        database->connectionLost();
        throw EDatabaseError(msg(Msg::ConnectionLost).arg(msg(Msg::DatabaseGone)));
    }
    return database;
}

} // namespace

SqlProvider::SqlProvider(ServerDatabase *database, QObject *parent)
    : QObject(parent), m_database(database), m_statements(std::make_unique<SqlStatementCache>())
{
}

SqlProvider::~SqlProvider() = default;

QVariant SqlProvider::DataRequest(const QVariant &data)
{
    const QVariantList message = data.toList();
    bool first = false, second = false;
    if (data.typeId() == QMetaType::QVariantList && message.size() == 3
        && message.at(0).toInt(&first) == DataRequestSqlText && first
        && message.at(1).toInt(&second) == DataRequestSqlText2 && second
        && message.at(2).typeId() == QMetaType::QString) {
        m_commandText = message.at(2).toString();
        return QVariant();
    }
    throw EDatabaseError(msg(Msg::UnknownRequest));
}

std::unique_ptr<ProviderCursor> SqlProvider::openCursor(const Params &params, const QString &commandText)
{
    ServerDatabase *database = liveDatabase(m_database);
    const QString sql = commandText.isEmpty() ? m_commandText : commandText;
    if (sql.trimmed().isEmpty())
        throw EDatabaseError(msg(Msg::NoCommandText));
    const sqlselect::Analysis analysis = sqlselect::analyze(sql);
    if (!analysis.isQuery)
        throw EDatabaseError(msg(Msg::NotSelect));

    const QSqlDatabase db = database->database();
    const bool postgres = sqlerrors::isPostgres(db);
    QSqlQuery query(db);
    // Forward-only on SQLite. Qt's forward-only PostgreSQL result streams the
    // rows and loses the rest of them as soon as another statement runs on
    // the connection (another dataset, an apply); there the result is taken
    // whole at once and read packet by packet from memory.
    query.setForwardOnly(!postgres);
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    // Qt runs a prepared PostgreSQL statement by an SQL EXECUTE, whose rows
    // the server gathers whole before it sends them (a tenth more time on
    // a large result). A query without parameters runs as it is instead;
    // without a ";" anywhere in its text it is one statement whatever its
    // quotes, as a prepared one must be.
    if (postgres && params.count() == 0 && !analysis.hasParameters && !sql.contains(QLatin1Char(';'))) {
        if (!query.exec(sql))
            sqlerrors::raise(database, query.lastError());
    } else {
        if (!query.prepare(sql))
            sqlerrors::raise(database, query.lastError());
        // Values are bound by name, never put into the text.
        for (int i = 0; i < params.count(); ++i)
            query.bindValue(QLatin1Char(':') + params[i].name(), sqlvalues::toDatabase(postgres, params[i].value()));
        if (!query.exec())
            sqlerrors::raise(database, query.lastError());
    }
    ResultDescription description = sqlcolumns::describe(database, analysis, query.record());
    return std::make_unique<SqlCursor>(database, std::move(query), std::move(description));
}

ApplyResult SqlProvider::ApplyUpdates(const Delta &delta, int maxErrors)
{
    ServerDatabase *database = liveDatabase(m_database);
    if (!delta.description.canModify())
        throw EDatabaseError(msg(Msg::NotUpdatable)
                                 .arg(delta.description.readOnlyReason.isEmpty()
                                          ? msg(Msg::MultipleTables)
                                          : delta.description.readOnlyReason));
    return sqlresolver::applyDelta(database, delta, maxErrors, *m_statements);
}
