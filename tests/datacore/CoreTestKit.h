// What the core tests share: a core on a real client dataset with the
// update and transaction hooks as the remote core has them, a log of the
// events and hooks of its flows (with a step that can be made to fail),
// and the tables of a master/detail chain on SQLite or PostgreSQL.
#pragma once

#include "TestDatabases.h"

#include "datacore/Zt3Core.h"
#include "datacore/sql/Zt3RemoteServer.h"
#include "data/ClientDataSet.h"
#include "data/DataErrors.h"
#include "data/Field.h"
#include "data/sql/ServerDatabase.h"

#include <QMetaProperty>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>
#include <stdexcept>
#include <vector>

namespace coretest {

// The client query as far as the core sees it: a client dataset that
// publishes the user whose rights apply.
class TestQuery : public ClientDataSet {
    Q_OBJECT
    Q_PROPERTY(TCustomUSER *USERMan READ USERMan WRITE setUSERMan)
public:
    using ClientDataSet::ClientDataSet;
    TCustomUSER *USERMan() const { return m_user; }
    void setUSERMan(TCustomUSER *user) { m_user = user; }

private:
    QPointer<TCustomUSER> m_user;
};

// How a step that is made to fail fails.
enum class FailKind { Framework, Std, Foreign };

// Not of the std::exception family: reaches a handler only through catch (...).
struct ForeignError {};

// The events and hooks of the flows in the order they ran, as "tag.step"
// (just "step" for a core without a tag). `failAt` makes the step of that
// name raise once it is logged.
struct FlowLog {
    QStringList entries;
    QString failAt;
    FailKind failKind = FailKind::Framework;

    void step(const QString &entry)
    {
        entries.append(entry);
        if (entry != failAt)
            return;
        switch (failKind) {
        case FailKind::Framework:
            throw EDatabaseError(QStringLiteral("failed at ") + entry);
        case FailKind::Std:
            throw std::runtime_error("failed at " + entry.toStdString());
        case FailKind::Foreign:
            throw ForeignError{};
        }
    }
    // The entries that end with one of `steps`.
    QStringList only(const QStringList &steps) const
    {
        QStringList picked;
        for (const QString &e : entries)
            for (const QString &s : steps)
                if (e == s || e.endsWith(QLatin1Char('.') + s))
                    picked.append(e);
        return picked;
    }
};

// A core with a client dataset of its own (owned, component name
// "DataSet") served by `server`'s provider named after the tag, with the
// hooks of the remote core: HasChanges is a change count or an edit,
// ApplyChanges applies with no limit and raises on refusals, the
// transaction steps go to the server's IDataBase when it offers one.
class TestCore : public TZCustomCore {
    Q_OBJECT
public:
    TestCore(Component *owner, const QString &tag, TZMIDASConnection *server, FlowLog *log)
        : TZCustomCore(owner), m_tag(tag), m_log(log), m_server(server)
    {
        setName(tag.isEmpty() ? QStringLiteral("Core") : tag);
        query = new TestQuery(this);
        query->setName(QStringLiteral("DataSet"));
        if (server) {
            query->setRemoteServer(server);
            query->setProviderName(tag.isEmpty() ? QStringLiteral("core") : tag);
        }
        setCoreDataSet(query);
        dataSource()->setDataSet(query);
    }

    TestQuery *query = nullptr;
    int sqlChanges = 0;

    // Makes another dataset the core's current one, as the remote core's
    // DataSet setting does.
    void useDataSet(ClientDataSet *ds)
    {
        setCoreDataSet(ds);
        dataSource()->setDataSet(ds);
    }

    Field *f(const char *name) const { return query->FieldByName(QLatin1String(name)); }
    // The record with that id becomes the current one.
    void go(int id)
    {
        First();
        while (!Eof() && f("id")->asInteger() != id)
            Next();
        QVERIFY2(f("id")->asInteger() == id, "record not found");
    }
    // Logs every core event, the three dataset steps the flows reach and
    // the writes of a link.
    void watchEvents()
    {
        static const char *const events[] = {
            "OnBeforeSave", "OnAfterSave", "OnBeforeDelete", "OnAfterDelete", "OnBeforeCancel",
            "OnAfterCancel", "OnBeforeTransactSave", "OnAfterTransactSave", "OnDoneTransactSave",
            "OnBeforeTransactDelete", "OnAfterTransactDelete", "OnDoneTransactDelete",
            "OnBeforeTransactCancel", "OnAfterTransactCancel", "OnDoneTransactCancel"};
        for (const char *event : events) {
            const QString step = QString::fromLatin1(event + 2);  // without "On"
            const TZCoreEvent handler = [this, step](TZCustomCore *sender) {
                QCOMPARE(sender, this);
                log(step);
            };
            QVERIFY(setProperty(event, QVariant::fromValue(handler)));
        }
        setBeforePost([this](DataSet *) { log(QStringLiteral("ds.BeforePost")); });
        setBeforeDelete([this](DataSet *) { log(QStringLiteral("ds.BeforeDelete")); });
        setBeforeCancel([this](DataSet *) { log(QStringLiteral("ds.BeforeCancel")); });
        m_writer = std::make_unique<TCoreDataLink>();
        m_writer->OnWriteData = [this](TCoreDataLink *) { log(QStringLiteral("WriteData")); };
        m_writer->SetCore(this);
    }

    IDataBase *GetDataBase() const { return m_server ? m_server->GetDataBase() : nullptr; }

    void SQLChanged() override
    {
        ++sqlChanges;
        query->Close();
        query->setCommandText(SQL()->strings().join(QLatin1Char('\n')));
    }
    bool HasChanges() override { return query->ChangeCount() != 0 || isEditState(query->State()); }
    void StartTransaction() override
    {
        log(QStringLiteral("StartTransaction"));
        if (IDataBase *d = GetDataBase(); d && !d->InTransaction())
            d->StartTransaction();
    }
    void Commit() override
    {
        log(QStringLiteral("Commit"));
        if (IDataBase *d = GetDataBase(); d && d->InTransaction())
            d->Commit();
    }
    void Rollback() override
    {
        log(QStringLiteral("Rollback"));
        if (IDataBase *d = GetDataBase(); d && d->InTransaction())
            d->Rollback();
    }
    void ApplyChanges() override
    {
        log(QStringLiteral("ApplyChanges"));
        if (HasChanges() && query->ApplyUpdates(-1) > 0)
            throw EDatabaseError(QStringLiteral("資料異動失敗!!! (") + name() + QLatin1Char(')'));
    }
    void CancelChanges() override
    {
        log(QStringLiteral("CancelChanges"));
        if (HasChanges())
            query->CancelUpdates();
    }
    void SaveDone() override { log(QStringLiteral("SaveDone")); }

private:
    void log(const QString &step)
    {
        if (m_log)
            m_log->step(m_tag.isEmpty() ? step : m_tag + QLatin1Char('.') + step);
    }

    QString m_tag;
    FlowLog *m_log;
    TZMIDASConnection *m_server;
    std::unique_ptr<TCoreDataLink> m_writer;
};

inline void addBackends()
{
    QTest::addColumn<QString>("backend");
    for (const QString &b : testdb::backends())
        QTest::newRow(qPrintable(b)) << b;
}

// Set-up statements of the test; a failure ends the test at once.
inline void exec(ServerDatabase *db, const QString &sql)
{
    QSqlQuery q(db->database());
    if (!q.exec(sql))
        throw EDatabaseError(sql + QStringLiteral(": ") + q.lastError().text());
}

inline QVariant scalar(ServerDatabase *db, const QString &sql)
{
    QSqlQuery q(db->database());
    if (!q.exec(sql) || !q.next())
        throw EDatabaseError(sql + QStringLiteral(": ") + q.lastError().text());
    return q.value(0);
}

// A table of `rows` records: id i, code "C<i>" (unique), name "<table><i>".
inline void createTable(ServerDatabase *db, const QString &table, int rows)
{
    exec(db, QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, code VARCHAR(10) NOT NULL UNIQUE, "
                            "name VARCHAR(40))")
                 .arg(table));
    for (int i = 1; i <= rows; ++i)
        exec(db, QStringLiteral("INSERT INTO %1 (id, code, name) VALUES (%2, 'C%2', '%1%2')").arg(table).arg(i));
}

// The rows of a table as "id code name" lines, in id order.
inline QStringList rowsOf(ServerDatabase *db, const QString &table)
{
    QSqlQuery q(db->database());
    if (!q.exec(QStringLiteral("SELECT id, code, name FROM %1 ORDER BY id").arg(table)))
        throw EDatabaseError(q.lastError().text());
    QStringList rows;
    while (q.next())
        rows.append(QStringLiteral("%1 %2 %3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString()));
    return rows;
}

// One database with a connection to it and cores on its tables, each core
// on the table named by its tag. The cores go before the connection.
struct World {
    testdb::DatabaseInfo info;
    std::unique_ptr<TZMIDASConnection> server;
    FlowLog log;
    std::vector<std::unique_ptr<TestCore>> cores;

    World(const QString &backend, const QString &name, bool offerDataBase = true)
    {
        info = testdb::createDatabase(backend, name);
        server = std::make_unique<TZMIDASConnection>();
        testdb::configure(*server, info);
        server->setOfferDataBase(offerDataBase);
        server->Open();
    }
    ~World()
    {
        cores.clear();
        server.reset();
    }
    ServerDatabase *db() const { return server->database(); }

    // A core on a new table of `rows` records, open on "SELECT * FROM tag ORDER BY id".
    TestCore *add(const QString &tag, int rows, TestCore *master = nullptr)
    {
        createTable(db(), tag, rows);
        server->addProvider(tag);
        auto core = std::make_unique<TestCore>(nullptr, tag, server.get(), &log);
        core->setSQL({QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(tag)});
        core->setMaster(master);
        core->Open();
        cores.push_back(std::move(core));
        return cores.back().get();
    }
    TestCore *core(const QString &tag) const
    {
        for (const auto &c : cores)
            if (c->name() == tag)
                return c.get();
        return nullptr;
    }
    // Another desk's view of the database: what has been committed.
    QStringList committedRows(const QString &table) const
    {
        std::unique_ptr<ServerDatabase> fresh(testdb::openDatabase(info, QStringLiteral("fresh")));
        return rowsOf(fresh.get(), table);
    }
};

} // namespace coretest
