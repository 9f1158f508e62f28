// The server object of a connected Connection: the application server's
// side of the link. It holds the server's open database (ServerDatabase)
// and one provider per name the connection registered, and it may offer
// optional interfaces, asked for by identifier: IDataBase, the transaction
// of its database, unless the connection is configured not to offer it.
// Created by Connection at connect and destroyed at disconnect, so nothing
// may keep a provider or an interface of it across a disconnect.
// GUI thread only.
#pragma once

#include "data/Provider.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class IDataBase;
class ServerDatabase;

// Makes the provider of one name over the server's database.
using ProviderFactory = std::function<std::unique_ptr<Provider>(ServerDatabase *database)>;

class AppServer : public QObject {
    Q_OBJECT
public:
    // Takes over `database`. With offerDataBase false the server object
    // offers no IDataBase (datasets then work without server transactions).
    AppServer(std::unique_ptr<ServerDatabase> database, bool offerDataBase, QObject *parent = nullptr);
    ~AppServer() override;

    ServerDatabase *database() const { return m_database.get(); }

    void addProvider(const QString &name, const ProviderFactory &factory);
    // The provider of that name (without regard to letter case), or nullptr.
    Provider *findProvider(const QString &name) const;
    QStringList providerNames() const;

    // The interface with identifier `iid` when this server object offers
    // it, else nullptr (no error): IDataBase_iid, unless configured off.
    virtual void *QueryInterface(const char *iid);
    template <class I>
    I *queryInterface()
    {
        return static_cast<I *>(QueryInterface(qobject_interface_iid<I *>()));
    }

private:
    std::unique_ptr<ServerDatabase> m_database;
    std::unique_ptr<IDataBase> m_transaction;  // null when not offered
    std::vector<std::pair<QString, std::unique_ptr<Provider>>> m_providers;
};
