// The remote-server component: the link of client datasets to an
// application server. Connecting opens the server's database, SQLite (a
// database file; the embedded default) or PostgreSQL, and builds the server
// object (AppServer) with the providers; disconnecting destroys both.
//
// Providers by name: every name registered with addProvider() is served by
// a provider of its own (an SqlProvider over the server's database unless a
// factory is given), made anew at every connect. A client dataset finds its
// provider with provider(ProviderName), which connects first when needed.
// A provider runs the statement of the last data request it received at the
// next open; its cursors are independent, so datasets that send their own
// request before each open (as the client query does) may share a name.
// Names compare without regard to letter case.
//
// The server's address: with UseBroker and an ObjectBroker, the broker's
// enabled entries, the nodes of one PostgreSQL cluster (a primary and its
// hot standbys), opened as one libpq connection over all of them ("host=a,b,c
// port=p1,p2,p3"; an entry without a port is on 5432). A connection that may
// write asks for the read-write node (target_session_attrs=read-write), so
// it lands on the primary whichever node is listed first; one that only
// reads (ReadOnly) prefers a standby, over the list shuffled when the broker
// is LoadBalanced. libpq tries every listed node at every connect, so the
// broker's failed marks play no part here; the node whose link was lost
// last is tried last. Otherwise ComputerName ("host" or
// "host:port"; Port when it names none). DatabaseName, UserName and Password
// come from the connection in both cases. SQLite is embedded: it has no
// server, and neither ComputerName nor the broker apply to it.
//
// Failover: a link found lost is replaced through the list again, every
// RetryInterval ms until a node answers or FailoverTimeout ran out
// (failingOver() tells while it waits); a statement the server leaves
// unanswered for AnswerTimeout counts as a lost link (a server that hangs
// is given up as one that died); a COMMIT whose answer the lost link never
// gave is looked up on the primary (txid_status, trusted only where the
// primary's history holds the transaction's log), so a save that committed
// is not reported failed nor applied twice.
//
// Subclasses hook the connect and disconnect steps (DoConnect, DoDisconnect:
// call the base step first) and ask the server object for an optional
// interface: appServer()->queryInterface<IDataBase>(). A subclass that
// hooks DoDisconnect calls Close() in its own destructor (the base
// destructor no longer reaches the override). GUI thread only.
#pragma once

#include "data/ObjectBroker.h"
#include "data/ProviderServer.h"
#include "data/sql/ServerDatabase.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class AppServer;
class Provider;

class Connection : public ProviderServer {
    Q_OBJECT
    Q_PROPERTY(bool Connected READ Connected WRITE setConnected)
    Q_PROPERTY(QString ComputerName READ ComputerName WRITE setComputerName)
    Q_PROPERTY(ObjectBroker *ObjectBroker READ objectBroker WRITE setObjectBroker)
    Q_PROPERTY(bool UseBroker READ UseBroker WRITE setUseBroker)
    Q_PROPERTY(QString DriverName READ DriverName WRITE setDriverName)
    Q_PROPERTY(QString DatabaseName READ DatabaseName WRITE setDatabaseName)
    Q_PROPERTY(int Port READ Port WRITE setPort)
    Q_PROPERTY(QString UserName READ UserName WRITE setUserName)
    Q_PROPERTY(bool OfferDataBase READ OfferDataBase WRITE setOfferDataBase)
    Q_PROPERTY(int ConnectTimeout READ ConnectTimeout WRITE setConnectTimeout)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
    Q_PROPERTY(int FailoverTimeout READ FailoverTimeout WRITE setFailoverTimeout)
    Q_PROPERTY(int AnswerTimeout READ AnswerTimeout WRITE setAnswerTimeout)
public:
    static constexpr int DefaultPostgresPort = 5432;
    static constexpr int RetryInterval = 150;  // ms between connects while failing over

    explicit Connection(Component *owner = nullptr);
    ~Connection() override;

    // Connected true runs Open(), false runs Close(). While the component
    // is being loaded the value is kept and applied once loading finished
    // (the other settings are in place by then).
    bool Connected() const { return m_connected; }
    void setConnected(bool on);
    // Runs the connect step (nothing when connected). Raises EDatabaseError
    // when no server can be reached; the connection stays disconnected.
    void Open();
    // Runs the disconnect step (nothing when not connected). A transaction
    // still open is rolled back first (its datasets keep their changes).
    void Close();

    // Settings; changing one takes effect at the next connect.
    QString ComputerName() const { return m_computerName; }
    void setComputerName(const QString &name) { m_computerName = name; }
    // The broker (free-notified: cleared when it is destroyed).
    ObjectBroker *objectBroker() const { return m_broker; }
    void setObjectBroker(ObjectBroker *broker);
    bool UseBroker() const { return m_useBroker; }
    void setUseBroker(bool on) { m_useBroker = on; }
    QString DriverName() const { return m_driverName; }  // "QSQLITE" (default) or "QPSQL"
    void setDriverName(const QString &driver) { m_driverName = driver; }
    QString DatabaseName() const { return m_databaseName; }  // SQLite: the file
    void setDatabaseName(const QString &name) { m_databaseName = name; }
    int Port() const { return m_port; }  // PostgreSQL without broker; default 5432
    void setPort(int port) { m_port = port; }
    QString UserName() const { return m_userName; }
    void setUserName(const QString &name) { m_userName = name; }
    // Kept in memory only, for the reconnects of a failover, and wiped with
    // the connection; never shown or written to an error text. Qt's copy is
    // cleared once connected (libpq keeps its own in its connection while
    // that lives). Without one libpq takes ~/.pgpass or PGPASSWORD; a
    // server that wants a password it does not get, or refuses the one
    // sent, fails the connect with ELoginRequired.
    void setPassword(const QString &password) { m_password = password; }
    // Whether the server object offers IDataBase (default true).
    bool OfferDataBase() const { return m_offerDataBase; }
    void setOfferDataBase(bool on) { m_offerDataBase = on; }
    // Seconds a PostgreSQL connect may take before that server counts as
    // down (default 10).
    int ConnectTimeout() const { return m_connectTimeout; }
    void setConnectTimeout(int seconds) { m_connectTimeout = seconds; }
    // The work on this connection only reads (a query-only user, a search):
    // on a cluster it may run on a standby.
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }
    // More libpq settings for PostgreSQL ("key='value'", ";" between them,
    // as a URI's options give them), after the connection's own.
    QString ExtraOptions() const { return m_extraOptions; }
    void setExtraOptions(const QString &options) { m_extraOptions = options; }
    // Milliseconds a lost link is reconnected for before the error is
    // raised (default 15000; 0: one try).
    int FailoverTimeout() const { return m_failoverTimeout; }
    void setFailoverTimeout(int ms) { m_failoverTimeout = ms; }
    // Milliseconds a PostgreSQL statement (a COMMIT too) may wait without a
    // word from the server before its link counts as lost: a server that
    // hangs is given up, as one that died (default 30000: longer than an
    // honest query leaves the server silent, a query whose rows keep coming
    // is never cut; a wait for another desk's lock that long is; 0: waits
    // for ever).
    int AnswerTimeout() const { return m_answerTimeout; }
    void setAnswerTimeout(int ms) { m_answerTimeout = ms; }
    // Milliseconds an SQLite statement waits for another writer's lock
    // before it fails with EDatabaseBusy (default 30000).
    int BusyTimeout() const { return m_busyTimeout; }
    void setBusyTimeout(int ms) { m_busyTimeout = ms; }

    void addProvider(const QString &name);
    void addProvider(const QString &name, std::function<std::unique_ptr<Provider>(ServerDatabase *)> factory);
    QStringList providerNames() const;

    // The server object while connected, else nullptr.
    AppServer *appServer() const { return m_server; }
    // The server's database while connected, else nullptr.
    ServerDatabase *database() const;
    // The server the connection reached ("host:port", or the SQLite file).
    QString connectedTo() const { return m_connectedTo; }

    // The provider of that name. Connects first when not connected; raises
    // EDatabaseError for a name the server does not serve. A link found
    // lost outside a transaction is replaced first by a new one (through
    // the broker: to a server that answers), so the next open after a
    // server stopped works on another; a link lost inside a transaction
    // raises instead, as a new link would run the rest of that save
    // outside the transaction the lost server rolled back.
    Provider *provider(const QString &name) override;

    // A statement found the server gone (the Qt driver may then close the
    // link). The connection stays Connected until it is closed or replaced.
    bool linkLost() const override;
    // Whether the link was lost while a transaction was open on it.
    bool linkLostInTransaction() const override;
    // Replaces a lost link by a new one, whatever was open on it: for the
    // start of new work (a transaction), after which nothing of an earlier
    // save can follow. Nothing when the link is live or not connected. On
    // PostgreSQL it tries again until FailoverTimeout ran out.
    void restoreLink() override;
    // Open() when not connected, else restoreLink().
    void prepareNewWork() override;

Q_SIGNALS:
    void afterConnect();
    void beforeDisconnect();

protected:
    // The connect step: opens the server's database and builds the server
    // object (appServer() is set when it returns). Raises on failure,
    // leaving nothing behind.
    virtual void DoConnect();
    // The disconnect step: destroys the server object and its database.
    virtual void DoDisconnect();

    void Loaded() override;
    void Notification(Component *component, Operation operation) override;

private:
    struct ProviderEntry {
        QString name;
        std::function<std::unique_ptr<Provider>(ServerDatabase *)> factory;
    };

    // The nodes to connect to: "host"/"port" lists for libpq, and how the
    // errors name them.
    struct Nodes {
        QStringList hosts;
        QStringList ports;
        QStringList addresses;
    };
    Nodes nodes() const;
    void lostNodeLast(Nodes &nodes) const;
    // libpq's options of a PostgreSQL link, `nodeOptions` ("port=...;
    // target_session_attrs=...;" of a node list) among them.
    QString postgresOptions(const QString &nodeOptions) const;
    // Opens the connection `name` was set up as; nullptr and `error` when it
    // does not open (the caller removes it).
    std::unique_ptr<ServerDatabase> openAs(const QString &name, QString &error);
    std::unique_ptr<ServerDatabase> openDatabase(const QString &host, int port);
    std::unique_ptr<ServerDatabase> openNodes(const Nodes &nodes, bool readWrite);
    std::unique_ptr<ServerDatabase> openThroughBroker();
    void reconnect();
    bool committedOnPrimary(const ServerDatabase::CommitMark &mark);

    bool m_connected = false;
    bool m_loadedConnected = false;  // Connected as loaded, applied in Loaded()
    QString m_computerName;
    ObjectBroker *m_broker = nullptr;
    bool m_useBroker = false;
    QString m_driverName = QStringLiteral("QSQLITE");
    QString m_databaseName;
    int m_port = DefaultPostgresPort;
    QString m_userName;
    QString m_password;
    bool m_reconnecting = false;  // a lost link is being replaced: no login question
    bool m_offerDataBase = true;
    int m_connectTimeout = 10;
    bool m_readOnly = false;
    QString m_extraOptions;
    int m_failoverTimeout = 15000;
    int m_answerTimeout = 30000;
    int m_busyTimeout = 30000;
    QList<ProviderEntry> m_providers;
    AppServer *m_server = nullptr;  // owned (QObject child)
    QString m_connectedTo;
    QString m_lostNode;  // the node of the link last lost, tried last
};
