// What a client dataset needs of the component that serves its provider
// (the remote-server component; on Qt SQL that is Connection, in data/sql):
// the provider by name, whether the link to the server was found lost, and
// the server's transaction interface when it offers one. Datasets and the
// cores over them know the server only through this, so they link no SQL
// module. GUI thread only.
#pragma once

#include "platform/Component.h"

#include <QObject>
#include <QString>

class IDataBase;
class Provider;

class ProviderServer : public QObject, public Component {
    Q_OBJECT
public:
    explicit ProviderServer(Component *owner = nullptr) : QObject(nullptr), Component(this, owner) {}

    // The provider of that name; raises EDatabaseError when the server
    // cannot be reached or serves no such name.
    virtual Provider *provider(const QString &name) = 0;
    // A statement found the server gone; and whether a transaction was
    // open on the link then (its work must not go on over a new link).
    virtual bool linkLost() const = 0;
    virtual bool linkLostInTransaction() const = 0;
    // For the start of new work (a save's transaction): connects when not
    // connected, else replaces a link found lost. Nothing by default.
    virtual void prepareNewWork() {}
    // Replaces a lost link by a new one, whatever was open on it. Nothing
    // by default.
    virtual void restoreLink() {}
    // The transaction interface the server object offered when connecting;
    // none by default.
    virtual IDataBase *GetDataBase() const { return nullptr; }

Q_SIGNALS:
    // True when a lost link starts being reconnected, false when that ended
    // (connected or given up): for the busy cursor and the message line.
    void failingOver(bool busy);
};
