#include "data/sql/Connection.h"

#include "data/sql/AppServer.h"
#include "data/sql/PgLogin.h"
#include "data/DataErrors.h"
#include "data/sql/ServerDatabase.h"
#include "data/sql/SqlProvider.h"
#include "resources/Messages.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include "data/sql/LibPq.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

bool isSqlite(const QString &driver)
{
    return driver == QLatin1String("QSQLITE");
}

QString newConnectionName()
{
    static int counter = 0;
    return QStringLiteral("rvx-connection-%1").arg(++counter);
}

// "host:port" of the node a PostgreSQL connection reached, as its entry names it.
QString reachedNode(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "pg_conn*") != 0)
        return QString();
    PGconn *conn = *static_cast<PGconn *const *>(handle.data());
    const libpq::Functions *pq = libpq::functions();
    if (!conn || !pq)
        return QString();
    BrokerServer node;
    const QString host = QString::fromUtf8(pq->host(conn));
    node.ComputerName = (host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host)
                        + QLatin1Char(':') + QString::fromUtf8(pq->port(conn));
    return node.address();
}

// What a lost link must notice soon: keepalives and an unanswered send give
// up a dead peer within seconds instead of the system's two hours.
const QString LinkOptions = QStringLiteral(
    "keepalives=1;keepalives_idle=5;keepalives_interval=2;keepalives_count=3;tcp_user_timeout=10000");

// A PostgreSQL connect failed: when it was the login (the server wanted a
// password libpq did not have, or refused the one sent), ELoginRequired
// says so, naming the database and the role; otherwise nothing.
void refuseLogin(const pglogin::Parameters &parameters, const QStringList &addresses)
{
    const pglogin::Probe probe = pglogin::probe(parameters);
    using Reason = ELoginRequired::Reason;
    const QString servers = addresses.join(msg(Msg::ListSeparator));
    if (probe.outcome == pglogin::Outcome::PasswordMissing)
        throw ELoginRequired(Reason::PasswordMissing,
                             msg(Msg::LoginPasswordNeeded).arg(parameters.database, servers, probe.user));
    if (probe.outcome == pglogin::Outcome::PasswordRefused)
        throw ELoginRequired(Reason::PasswordRefused,
                             msg(Msg::LoginPasswordRefused).arg(parameters.database, servers, probe.user));
}

} // namespace

Connection::Connection(Component *owner) : ProviderServer(owner) {}

Connection::~Connection()
{
    Destroying();
    try {
        Close();
    } catch (const std::exception &) {
        // A destructor cannot report it; the database is closed regardless.
    }
    pglogin::wipe(m_password);
}

void Connection::setConnected(bool on)
{
    if (isLoading()) {
        m_loadedConnected = on;
        return;
    }
    if (on)
        Open();
    else
        Close();
}

void Connection::Open()
{
    if (m_connected)
        return;
    try {
        DoConnect();
    } catch (...) {
        // A subclass step that failed after the base step leaves nothing behind.
        delete m_server;
        m_server = nullptr;
        m_connectedTo.clear();
        throw;
    }
    m_connected = true;
    Q_EMIT afterConnect();
}

void Connection::Close()
{
    if (!m_connected)
        return;
    Q_EMIT beforeDisconnect();
    if (ServerDatabase *db = database(); db && db->inTransaction()) {
        try {
            db->rollback();  // tells the datasets, which keep their changes
        } catch (const Exception &) {
            // Closing the database ends the transaction on the server anyway.
        }
    }
    m_connected = false;
    DoDisconnect();
}

void Connection::setObjectBroker(ObjectBroker *broker)
{
    if (broker == m_broker)
        return;
    if (m_broker)
        RemoveFreeNotification(m_broker);
    m_broker = broker;
    if (m_broker)
        FreeNotification(m_broker);
}

void Connection::addProvider(const QString &name)
{
    addProvider(name, [](ServerDatabase *database) { return std::make_unique<SqlProvider>(database); });
}

void Connection::addProvider(const QString &name,
                             std::function<std::unique_ptr<Provider>(ServerDatabase *)> factory)
{
    if (name.isEmpty())
        throw EDatabaseError(msg(Msg::ProviderNameEmpty));
    for (const ProviderEntry &entry : std::as_const(m_providers))
        if (entry.name.compare(name, Qt::CaseInsensitive) == 0)
            throw EDatabaseError(msg(Msg::ProviderExists).arg(name));
    m_providers.append({name, std::move(factory)});
    if (m_server)  // connected: served from now on
        m_server->addProvider(name, m_providers.last().factory);
}

QStringList Connection::providerNames() const
{
    QStringList names;
    for (const ProviderEntry &entry : m_providers)
        names.append(entry.name);
    return names;
}

ServerDatabase *Connection::database() const
{
    return m_server ? m_server->database() : nullptr;
}

Provider *Connection::provider(const QString &name)
{
    if (name.isEmpty())
        throw EDatabaseError(msg(Msg::NoProviderName));
    Open();
    if (linkLostInTransaction())
        throw EDatabaseError(msg(Msg::ServerLinkLost).arg(m_connectedTo));
    restoreLink();
    if (Provider *p = m_server->findProvider(name))
        return p;
    const QStringList names = m_server->providerNames();
    throw EDatabaseError(msg(Msg::UnknownProvider)
                             .arg(name, names.isEmpty() ? msg(Msg::NoneAvailable) : names.join(msg(Msg::ListSeparator))));
}

bool Connection::linkLost() const
{
    const ServerDatabase *db = database();
    return db && (db->isLost() || !db->database().isOpen());
}

bool Connection::linkLostInTransaction() const
{
    const ServerDatabase *db = database();
    return db && db->lostInTransaction();
}

void Connection::prepareNewWork()
{
    if (!Connected())
        Open();
    else
        restoreLink();
}

void Connection::restoreLink()
{
    if (!m_connected || !linkLost())
        return;
    m_lostNode = m_connectedTo;
    Close();
    reconnect();
}

void Connection::reconnect()
{
    if (isSqlite(m_driverName) || m_failoverTimeout <= 0) {
        Open();
        return;
    }
    // The primary may be gone while a standby is being promoted: try the
    // list again until a node answers.
    const QDeadlineTimer deadline(m_failoverTimeout);
    Q_EMIT failingOver(true);
    // The login worked on this link: a node that does not answer now is
    // no question of the password (and is not asked twice).
    m_reconnecting = true;
    const auto done = qScopeGuard([this] {
        m_reconnecting = false;
        Q_EMIT failingOver(false);
    });
    for (;;) {
        try {
            Open();
            return;
        } catch (const EDatabaseError &) {
            if (deadline.hasExpired())
                throw;
        }
        QThread::msleep(uint(std::min<qint64>(RetryInterval, deadline.remainingTime())));
    }
}

bool Connection::committedOnPrimary(const ServerDatabase::CommitMark &mark)
{
    // On the primary the cluster has now (the same node, when only the link
    // broke); synchronous replication put every acknowledged commit there.
    // A standby promoted since counts its transaction ids on from where its
    // copy of the log ended: when that was before the end of this
    // transaction's log, the id may have gone to another transaction there
    // and says nothing (and the commit, later in the log, is not there).
    m_lostNode = m_connectedTo;
    const QDeadlineTimer deadline(std::max(m_failoverTimeout, 0));
    Q_EMIT failingOver(true);
    const bool reconnecting = std::exchange(m_reconnecting, true);
    const auto done = qScopeGuard([this, reconnecting] {
        m_reconnecting = reconnecting;
        Q_EMIT failingOver(false);
    });
    QString reason;
    for (;;) {
        std::optional<bool> committed;
        bool traceable = true;
        try {
            Nodes list = nodes();
            lostNodeLast(list);
            std::unique_ptr<ServerDatabase> db = openNodes(list, true);
            QSqlQuery q(db->database());
            q.prepare(QStringLiteral("SELECT txid_status(?), "
                                     "substr(pg_walfile_name(pg_current_wal_insert_lsn()), 1, 8) = ?, "
                                     "pg_last_wal_replay_lsn() >= ?::pg_lsn"));
            q.addBindValue(mark.xid);
            q.addBindValue(mark.timeline);
            q.addBindValue(mark.lsn);
            if (q.exec() && q.next()) {
                const QString status = q.value(0).toString();
                if (!q.value(1).toBool() && q.isNull(2))
                    traceable = false;  // restarted since its promotion: no trace left
                else if (!q.value(1).toBool() && !q.value(2).toBool())
                    committed = false;
                else if (status == QLatin1String("committed"))
                    committed = true;
                else if (status == QLatin1String("aborted"))
                    committed = false;
                else  // "in progress": the old primary still waits on it
                    reason = status.isEmpty() ? q.lastError().text() : status;
            } else if (q.lastError().nativeErrorCode() == QLatin1String("22023")) {
                committed = false;  // "in the future": this primary never saw it
            } else {
                reason = q.lastError().text();
            }
        } catch (const EDatabaseError &e) {
            reason = e.message();
        }
        if (!traceable)
            throw EDatabaseError(msg(Msg::CommitNotTraceable));
        if (committed)
            return *committed;
        if (deadline.hasExpired())
            throw EDatabaseError(reason);
        QThread::msleep(uint(std::min<qint64>(RetryInterval, deadline.remainingTime())));
    }
}

void Connection::DoConnect()
{
    if (!QSqlDatabase::isDriverAvailable(m_driverName))
        throw EDatabaseError(msg(Msg::UnknownDriver).arg(m_driverName));
    std::unique_ptr<ServerDatabase> db;
    if (isSqlite(m_driverName)) {
        if (m_databaseName.isEmpty())
            throw EDatabaseError(msg(Msg::NoDatabaseFile));
        db = openDatabase(QString(), 0);
        m_connectedTo = m_databaseName;
    } else if (m_useBroker) {
        db = openThroughBroker();
    } else {
        BrokerServer direct;  // the same "host" / "host:port" rules as a broker entry
        direct.ComputerName = m_computerName.isEmpty() ? QStringLiteral("localhost") : m_computerName;
        direct.Port = m_port;
        db = openDatabase(direct.host(), direct.port());
        m_connectedTo = direct.address();
    }
    if (m_driverName == QLatin1String("QPSQL"))
        db->setCommitLookup([this](const ServerDatabase::CommitMark &mark) { return committedOnPrimary(mark); });
    auto *server = new AppServer(std::move(db), m_offerDataBase, this);
    try {
        for (const ProviderEntry &entry : std::as_const(m_providers))
            server->addProvider(entry.name, entry.factory);
    } catch (...) {
        delete server;
        throw;
    }
    m_server = server;
}

void Connection::DoDisconnect()
{
    delete m_server;
    m_server = nullptr;
    m_connectedTo.clear();
}

Connection::Nodes Connection::nodes() const
{
    Nodes nodes;
    if (!m_useBroker) {
        BrokerServer direct;
        direct.ComputerName = m_computerName.isEmpty() ? QStringLiteral("localhost") : m_computerName;
        direct.Port = m_port;
        nodes.hosts.append(direct.host());
        nodes.ports.append(QString::number(direct.port()));
        nodes.addresses.append(direct.address());
        return nodes;
    }
    if (!m_broker)
        throw EDatabaseError(msg(Msg::NoBroker));
    for (const BrokerServer &server : m_broker->Servers()) {
        if (!server.Enabled)
            continue;
        nodes.hosts.append(server.host());
        nodes.ports.append(QString::number(server.port(DefaultPostgresPort)));
        nodes.addresses.append(server.address(DefaultPostgresPort));
    }
    if (nodes.hosts.isEmpty())
        throw EDatabaseError(msg(Msg::NoServerEnabled));
    return nodes;
}

void Connection::lostNodeLast(Nodes &nodes) const
{
    // A node that hangs costs a whole connect time-out at every connect
    // that tries it first; the one whose link was lost is tried last.
    const qsizetype i = nodes.addresses.indexOf(m_lostNode);
    if (i < 0)
        return;
    nodes.hosts.move(i, nodes.hosts.size() - 1);
    nodes.ports.move(i, nodes.ports.size() - 1);
    nodes.addresses.move(i, nodes.addresses.size() - 1);
}

std::unique_ptr<ServerDatabase> Connection::openThroughBroker()
{
    Nodes list = nodes();
    const bool readWrite = !m_readOnly;
    if (!readWrite && m_broker->LoadBalanced()) {
        // libpq 15 tries the hosts in list order: reads spread by the order.
        for (qsizetype i = list.hosts.size() - 1; i > 0; --i) {
            const qsizetype j = QRandomGenerator::global()->bounded(int(i + 1));
            list.hosts.swapItemsAt(i, j);
            list.ports.swapItemsAt(i, j);
            list.addresses.swapItemsAt(i, j);
        }
    }
    lostNodeLast(list);
    std::unique_ptr<ServerDatabase> db;
    try {
        db = openNodes(list, readWrite);
    } catch (const ELoginRequired &) {
        throw;
    } catch (const EDatabaseError &e) {
        throw EDatabaseError(msg(Msg::NoServerReached)
                                 .arg(list.addresses.join(msg(Msg::ListSeparator)), e.message()));
    }
    m_connectedTo = reachedNode(db->database());
    return db;
}

QString Connection::postgresOptions(const QString &nodeOptions) const
{
    // Literals in the SQL text (the query-by-form conditions) double their
    // quotes and nothing else, as standard SQL does; a database set to the
    // old rule would read a backslash as an escape, and a value ending in
    // one would leave its literal. Set from the start, so the driver sees it
    // when it decides how to write bound values.
    QString options = QStringLiteral("options='-c standard_conforming_strings=on';") + nodeOptions + LinkOptions;
    if (m_connectTimeout > 0)
        options += QStringLiteral(";connect_timeout=%1").arg(m_connectTimeout);
    if (!m_extraOptions.isEmpty())
        options += QLatin1Char(';') + m_extraOptions;
    return options;
}

std::unique_ptr<ServerDatabase> Connection::openAs(const QString &name, QString &error)
{
    QSqlDatabase db = QSqlDatabase::database(name, false);
    const bool opened = db.open();
    db.setPassword(QString());  // libpq has it now (or never will); Qt need not keep it
    if (!opened) {
        error = db.lastError().text();
        return nullptr;
    }
    auto database = std::make_unique<ServerDatabase>(name, m_busyTimeout);
    database->setAnswerDeadline(m_answerTimeout);
    return database;
}

std::unique_ptr<ServerDatabase> Connection::openNodes(const Nodes &nodes, bool readWrite)
{
    const QString name = newConnectionName();
    const QString target = readWrite ? QStringLiteral("read-write") : QStringLiteral("prefer-standby");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(m_driverName, name);
        db.setDatabaseName(m_databaseName);
        db.setHostName(nodes.hosts.join(QLatin1Char(',')));
        db.setUserName(m_userName);
        db.setPassword(m_password);
        // A port list in the options wins over setPort.
        db.setConnectOptions(postgresOptions(QStringLiteral("port=%1;target_session_attrs=%2;")
                                                 .arg(nodes.ports.join(QLatin1Char(',')), target)));
    }
    QString error;
    if (std::unique_ptr<ServerDatabase> opened = openAs(name, error)) {
        opened->setWantsPrimary(readWrite);
        return opened;
    }
    QSqlDatabase::removeDatabase(name);
    if (!m_reconnecting)
        refuseLogin({nodes.hosts, nodes.ports, m_databaseName, m_userName, m_password, target, m_connectTimeout},
                    nodes.addresses);
    throw EDatabaseError(error);
}

std::unique_ptr<ServerDatabase> Connection::openDatabase(const QString &host, int port)
{
    const QString name = newConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(m_driverName, name);
        db.setDatabaseName(m_databaseName);
        if (isSqlite(m_driverName)) {
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(qMax(0, m_busyTimeout)));
        } else {
            db.setHostName(host);
            db.setPort(port);
            db.setUserName(m_userName);
            db.setPassword(m_password);
            if (m_driverName == QLatin1String("QPSQL"))
                db.setConnectOptions(postgresOptions(QString()));
        }
    }
    QString error;
    if (std::unique_ptr<ServerDatabase> opened = openAs(name, error))
        return opened;
    QSqlDatabase::removeDatabase(name);
    if (m_driverName == QLatin1String("QPSQL") && !m_reconnecting)
        refuseLogin({{host}, {QString::number(port)}, m_databaseName, m_userName, m_password, QString(), m_connectTimeout},
                    {host + QLatin1Char(':') + QString::number(port)});
    if (isSqlite(m_driverName))
        throw EDatabaseError(msg(Msg::CannotOpenDatabaseFile).arg(m_databaseName, error));
    throw EDatabaseError(msg(Msg::CannotReachServer)
                             .arg(host)
                             .arg(port)
                             .arg(m_databaseName, error));
}

void Connection::Loaded()
{
    if (m_loadedConnected) {
        m_loadedConnected = false;
        Open();
    }
}

void Connection::Notification(Component *component, Operation operation)
{
    if (operation == opRemove && component == m_broker)
        m_broker = nullptr;
    Component::Notification(component, operation);
}
