// The simple object broker: a list of application servers that a
// Connection with UseBroker connects through. Each connect asks the broker
// for a server: with LoadBalanced a random one among the enabled servers
// that have not failed, without it the first of them in list order. A
// failed connect marks that server failed and the next one is tried. When
// none is left, the servers marked failed by earlier connects are tried
// once more; then the connect fails with an error naming every server
// tried, and the marks are cleared, so the next connect tries them all.
// GUI thread only.
#pragma once

#include "platform/Component.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

// One entry of the list. ComputerName is a host name or address, or
// "host:port" ("[v6-address]:port"), which then overrides Port. For a
// PostgreSQL node the port is the PostgreSQL port, and an entry that names
// none (ComputerName without a port, Port left at DefaultPort) means
// PostgreSQL's own, 5432: port(5432).
struct BrokerServer {
    static constexpr int DefaultPort = 211;

    QString ComputerName;
    int Port = DefaultPort;
    bool Enabled = true;
    bool HasFailed = false;

    // The host and port the entry names; EDatabaseError for a malformed
    // ComputerName (an empty host, a port that is not 1 to 65535).
    QString host() const;
    int port() const;
    // The same, but `bareDefault` when neither ComputerName nor Port names one.
    int port(int bareDefault) const;
    // "host:port", as errors name the server.
    QString address() const;
    QString address(int bareDefault) const;
};

class ObjectBroker : public QObject, public Component {
    Q_OBJECT
    Q_PROPERTY(bool LoadBalanced READ LoadBalanced WRITE setLoadBalanced)
public:
    explicit ObjectBroker(Component *owner = nullptr);
    ~ObjectBroker() override;

    bool LoadBalanced() const { return m_loadBalanced; }
    void setLoadBalanced(bool on) { m_loadBalanced = on; }

    // The entries in list order. A reference into it lasts until the list
    // changes.
    QList<BrokerServer> &Servers() { return m_servers; }
    const QList<BrokerServer> &Servers() const { return m_servers; }
    BrokerServer &addServer(const QString &computerName);

    // The server the next connect should try, or nullptr when no enabled
    // server is left that has not failed.
    BrokerServer *nextServer();
    // What became of a connect to `server`: a failure marks it failed.
    void setConnectStatus(BrokerServer &server, bool succeeded);
    void clearFailed();
    bool hasFailed() const;  // an enabled server is marked failed

    // Runs `attempt` on servers chosen by nextServer() until one returns;
    // an attempt that throws an Exception marks its server failed. When
    // none is left (servers failed before included, tried once more),
    // raises EDatabaseError "無法連線到任何伺服器：" with the servers tried
    // and each one's reason (after clearing the marks).
    void connectThrough(const std::function<void(const BrokerServer &server)> &attempt);

private:
    qsizetype nextIndex() const;

    bool m_loadBalanced = false;
    QList<BrokerServer> m_servers;
};
