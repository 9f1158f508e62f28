// A component that the application-server set-up of the first base form
// re-points at the site's object broker: it closes what it holds open
// through its old server and, when it connects by itself, connects through
// the broker from then on. Nothing is reopened. The remote core, the client
// query and the multi-tier connection implement it, each by its own rule;
// the set-up only visits the components. GUI thread only.
#pragma once

class ObjectBroker;

class BrokerClient {
public:
    virtual ~BrokerClient() = default;
    virtual void RepointAtBroker(ObjectBroker *broker) = 0;
};
