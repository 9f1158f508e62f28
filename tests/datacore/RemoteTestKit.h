// What the tests of the remote core and the client query share: desks
// (connections to one database, each serving the provider "sql"), remote
// cores on them, the error boxes a test answers and reads back, and a
// provider that records what reaches it.
#pragma once

#include "CoreTestKit.h"
#include "ScriptedUser.h"

#include "datacore/Zt3HRCore.h"
#include "datacore/Zt3HrQuery.h"
#include "platform/Dialogs.h"
#include "data/sql/SqlProvider.h"

#include <QTest>

#include <memory>

namespace rtest {

using coretest::addBackends;
using coretest::exec;
using coretest::scalar;

inline const QString kProvider = QStringLiteral("sql");

// A connection of its own to `info` (another desk when there is one
// already), serving the provider "sql".
inline std::unique_ptr<TZMIDASConnection> connectDesk(const testdb::DatabaseInfo &info, bool offerDataBase = true)
{
    auto server = std::make_unique<TZMIDASConnection>();
    testdb::configure(*server, info);
    server->setOfferDataBase(offerDataBase);
    server->addProvider(kProvider);
    server->Open();
    return server;
}

// A remote core named `name` on the desk's provider with the one SQL line.
inline std::unique_ptr<TZrCore> makeCore(const QString &name, Connection *server, const QString &sql)
{
    auto core = std::make_unique<TZrCore>();
    core->setName(name);
    core->setRemoteServer(server);
    core->setProviderName(kProvider);
    core->setSQL({sql});
    return core;
}

// A fresh database and the first desk on it.
struct Site {
    testdb::DatabaseInfo info;
    std::unique_ptr<TZMIDASConnection> server;

    Site(const QString &backend, const QString &name)
    {
        info = testdb::createDatabase(backend, name);
        server = connectDesk(info);
    }
    ServerDatabase *db() const { return server->database(); }
    bool postgres() const { return info.driver == QLatin1String("QPSQL"); }
    // What another desk sees: the committed rows.
    QStringList committedRows(const QString &table) const
    {
        std::unique_ptr<ServerDatabase> fresh(testdb::openDatabase(info, QStringLiteral("check")));
        return coretest::rowsOf(fresh.get(), table);
    }
};

// Answers every box with OK and keeps what was shown.
struct Boxes : testsupport::Boxes {
    bool allErrorBoxesWithOk() const
    {
        for (const dialogs::Shown &s : shown())
            if (s.kind != dialogs::Kind::Error || s.buttons != dialogs::Buttons(dialogs::Ok))
                return false;
        return true;
    }
};

// An SQL provider that logs the data requests and applies it receives
// ("<tag> request", "<tag> apply") and keeps the requests themselves.
class RecordingProvider : public Provider {
public:
    RecordingProvider(ServerDatabase *db, QString tag, QStringList *log)
        : m_inner(db), m_tag(std::move(tag)), m_log(log)
    {
    }
    QVariantList requests;

    QVariant DataRequest(const QVariant &data) override
    {
        requests.append(data);
        if (m_log)
            m_log->append(m_tag + QStringLiteral(" request"));
        return m_inner.DataRequest(data);
    }
    std::unique_ptr<ProviderCursor> openCursor(const Params &params, const QString &commandText) override
    {
        return m_inner.openCursor(params, commandText);
    }
    ApplyResult ApplyUpdates(const Delta &delta, int maxErrors) override
    {
        if (m_log)
            m_log->append(m_tag + QStringLiteral(" apply"));
        return m_inner.ApplyUpdates(delta, maxErrors);
    }

private:
    SqlProvider m_inner;
    QString m_tag;
    QStringList *m_log;
};

// The ids of the query's records from the first to the last.
inline QList<int> ids(DataSet *ds)
{
    QList<int> found;
    for (ds->First(); !ds->Eof(); ds->Next())
        found.append(ds->FieldByName(QStringLiteral("id"))->asInteger());
    return found;
}

} // namespace rtest
