// The data core's remote-server components: connections to the
// application server whose server object may also offer the transaction
// interface IDataBase. Each keeps the interface the server object offers
// at connect time (GetDataBase) and drops it at disconnect: none before
// the first connect, after every disconnect, and while connected to a
// server object that does not offer it (no error; the cores then work
// without server transactions). A reconnect (for instance through the
// object broker, to another server) asks the new server object anew.
//
// TZMIDASConnection and TZRemoteServer behave alike; they are two classes
// because the remote core looks for a TZMIDASConnection first. The
// interface belongs to the server object: nothing may keep it across a
// disconnect. GUI thread only.
#pragma once

#include "data/BrokerClient.h"
#include "data/IDataBase.h"
#include "data/sql/Connection.h"

class TZRemoteServer : public Connection {
    Q_OBJECT
public:
    explicit TZRemoteServer(Component *owner = nullptr);
    ~TZRemoteServer() override;

    IDataBase *GetDataBase() const override { return m_dataBase; }

protected:
    void DoConnect() override;
    void DoDisconnect() override;

private:
    IDataBase *m_dataBase = nullptr;
};

class TZMIDASConnection : public Connection, public BrokerClient {
    Q_OBJECT
public:
    explicit TZMIDASConnection(Component *owner = nullptr);
    ~TZMIDASConnection() override;

    // The server set-up: disconnects, then connects through `broker` from
    // now on (UseBroker, ComputerName cleared). Nothing is reconnected.
    void RepointAtBroker(ObjectBroker *broker) override;

    IDataBase *GetDataBase() const override { return m_dataBase; }

protected:
    void DoConnect() override;
    void DoDisconnect() override;

private:
    IDataBase *m_dataBase = nullptr;
};
