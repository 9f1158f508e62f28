#include "data/ObjectBroker.h"

#include "data/DataErrors.h"
#include "resources/Messages.h"

#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>

namespace {

struct HostPort {
    QString host;
    int port = -1;  // -1: none given
};

// "host", "host:port", "[v6]", "[v6]:port"; a bare v6 address (two or more
// colons) has no port.
HostPort split(const QString &computerName)
{
    const QString text = computerName.trimmed();
    auto bad = [&] { return EDatabaseError(msg(Msg::BadServerAddress).arg(computerName)); };
    HostPort hp;
    QString portText;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close < 0)
            throw bad();
        hp.host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                throw bad();
            portText = rest.mid(1);
            if (portText.isEmpty())
                throw bad();
        }
    } else if (text.count(QLatin1Char(':')) == 1) {
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        hp.host = text.left(colon);
        portText = text.mid(colon + 1);
        if (portText.isEmpty())
            throw bad();
    } else {
        hp.host = text;
    }
    if (hp.host.isEmpty())
        throw bad();
    if (!portText.isEmpty()) {
        bool ok = false;
        hp.port = portText.toInt(&ok);
        if (!ok || hp.port < 1 || hp.port > 65535 || !portText.front().isDigit())
            throw bad();
    }
    return hp;
}

} // namespace

QString BrokerServer::host() const
{
    return split(ComputerName).host;
}

int BrokerServer::port() const
{
    const int given = split(ComputerName).port;
    if (given > 0)
        return given;
    if (Port < 1 || Port > 65535)
        throw EDatabaseError(msg(Msg::BadServerPort).arg(ComputerName).arg(Port));
    return Port;
}

int BrokerServer::port(int bareDefault) const
{
    if (split(ComputerName).port < 0 && Port == DefaultPort)
        return bareDefault;
    return port();
}

QString BrokerServer::address() const
{
    return address(Port);
}

QString BrokerServer::address(int bareDefault) const
{
    try {
        const QString h = host();
        return (h.contains(QLatin1Char(':')) ? QLatin1Char('[') + h + QLatin1Char(']') : h) + QLatin1Char(':')
               + QString::number(port(bareDefault));
    } catch (const EDatabaseError &) {
        return ComputerName;  // named as it stands
    }
}

ObjectBroker::ObjectBroker(Component *owner) : QObject(nullptr), Component(this, owner) {}

ObjectBroker::~ObjectBroker()
{
    Destroying();
}

BrokerServer &ObjectBroker::addServer(const QString &computerName)
{
    BrokerServer server;
    server.ComputerName = computerName;
    m_servers.append(server);
    return m_servers.last();
}

qsizetype ObjectBroker::nextIndex() const
{
    QList<qsizetype> candidates;
    for (qsizetype i = 0; i < m_servers.size(); ++i)
        if (m_servers[i].Enabled && !m_servers[i].HasFailed)
            candidates.append(i);
    if (candidates.isEmpty())
        return -1;
    if (!m_loadBalanced)
        return candidates.first();
    return candidates.at(QRandomGenerator::global()->bounded(int(candidates.size())));
}

BrokerServer *ObjectBroker::nextServer()
{
    const qsizetype i = nextIndex();
    return i < 0 ? nullptr : &m_servers[i];
}

void ObjectBroker::setConnectStatus(BrokerServer &server, bool succeeded)
{
    if (!succeeded)
        server.HasFailed = true;
}

bool ObjectBroker::hasFailed() const
{
    return std::any_of(m_servers.cbegin(), m_servers.cend(),
                       [](const BrokerServer &s) { return s.Enabled && s.HasFailed; });
}

void ObjectBroker::clearFailed()
{
    for (BrokerServer &s : m_servers)
        s.HasFailed = false;
}

void ObjectBroker::connectThrough(const std::function<void(const BrokerServer &server)> &attempt)
{
    QStringList tried, reasons;
    bool secondPass = false;
    for (qsizetype i = nextIndex();; i = nextIndex()) {
        if (i < 0) {
            // Servers marked failed by an earlier connect get one more try
            // before giving up: one may be back by now, and the error then
            // names every server of the list.
            if (secondPass || !hasFailed())
                break;
            secondPass = true;
            clearFailed();
            for (BrokerServer &s : m_servers)
                s.HasFailed = tried.contains(s.address());
            continue;
        }
        const BrokerServer entry = m_servers[i];  // the attempt may change the list
        try {
            attempt(entry);
            return;
        } catch (const EAbort &) {
            throw;
        } catch (const Exception &e) {
            tried.append(entry.address());
            reasons.append(entry.address() + msg(Msg::ReasonSeparator) + e.message());
            if (i < m_servers.size())
                setConnectStatus(m_servers[i], false);
            else
                break;
        }
    }
    clearFailed();
    if (tried.isEmpty())
        throw EDatabaseError(msg(Msg::NoServerEnabled));
    throw EDatabaseError(
        msg(Msg::NoServerReached).arg(tried.join(msg(Msg::ListSeparator)), reasons.join(QLatin1Char('\n'))));
}
