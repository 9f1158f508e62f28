#include "datacore/sql/Zt3RemoteServer.h"

#include "data/sql/AppServer.h"

namespace {

// The server object's transaction interface, or none when it offers none.
IDataBase *askDataBase(AppServer *server)
{
    return server ? server->queryInterface<IDataBase>() : nullptr;
}

// The disconnect step must run while the object is still this class (the
// base destructor would run only its own step); it cannot report a failure.
void closeQuietly(Connection &connection)
{
    try {
        connection.Close();
    } catch (const std::exception &) {
        // The database is closed regardless.
    }
}

} // namespace

TZRemoteServer::TZRemoteServer(Component *owner) : Connection(owner) {}

TZRemoteServer::~TZRemoteServer()
{
    Destroying();
    closeQuietly(*this);
}

void TZRemoteServer::DoConnect()
{
    Connection::DoConnect();
    m_dataBase = nullptr;
    m_dataBase = askDataBase(appServer());
}

void TZRemoteServer::DoDisconnect()
{
    Connection::DoDisconnect();
    m_dataBase = nullptr;
}

TZMIDASConnection::TZMIDASConnection(Component *owner) : Connection(owner) {}

TZMIDASConnection::~TZMIDASConnection()
{
    Destroying();
    closeQuietly(*this);
}

void TZMIDASConnection::RepointAtBroker(ObjectBroker *broker)
{
    setConnected(false);
    setObjectBroker(broker);
    setUseBroker(true);
    setComputerName(QString());
}

void TZMIDASConnection::DoConnect()
{
    Connection::DoConnect();
    m_dataBase = nullptr;
    m_dataBase = askDataBase(appServer());
}

void TZMIDASConnection::DoDisconnect()
{
    Connection::DoDisconnect();
    m_dataBase = nullptr;
}
