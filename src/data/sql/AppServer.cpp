#include "data/sql/AppServer.h"

#include "data/IDataBase.h"
#include "data/sql/ServerDatabase.h"

#include <QStringList>
#include <cstring>

namespace {

// IDataBase over the server's database: its transaction as it stands.
class DatabaseTransaction : public IDataBase {
public:
    explicit DatabaseTransaction(ServerDatabase *database) : m_database(database) {}
    void StartTransaction() override { m_database->startTransaction(); }
    void Commit() override { m_database->commit(); }
    void Rollback() override { m_database->rollback(); }
    bool InTransaction() const override { return m_database->inTransaction(); }

private:
    ServerDatabase *m_database;
};

} // namespace

AppServer::AppServer(std::unique_ptr<ServerDatabase> database, bool offerDataBase, QObject *parent)
    : QObject(parent), m_database(std::move(database))
{
    if (offerDataBase)
        m_transaction = std::make_unique<DatabaseTransaction>(m_database.get());
}

AppServer::~AppServer()
{
    // Providers first: their cursors and statements run on the database.
    m_providers.clear();
    m_transaction.reset();
    m_database.reset();
}

void AppServer::addProvider(const QString &name, const ProviderFactory &factory)
{
    m_providers.emplace_back(name, factory(m_database.get()));
}

Provider *AppServer::findProvider(const QString &name) const
{
    for (const auto &[n, provider] : m_providers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return provider.get();
    return nullptr;
}

QStringList AppServer::providerNames() const
{
    QStringList names;
    for (const auto &entry : m_providers)
        names.append(entry.first);
    return names;
}

void *AppServer::QueryInterface(const char *iid)
{
    if (iid && std::strcmp(iid, IDataBase_iid) == 0)
        return m_transaction.get();
    return nullptr;
}
