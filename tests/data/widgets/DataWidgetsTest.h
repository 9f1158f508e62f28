// What the tests of the data-aware controls share: a desk (database,
// provider, client dataset, data source) on a fresh database of either
// backend, the person table, and the errors the application's exception
// handling received.
#pragma once

#include "../DataTestTables.h"

#include "platform/AppException.h"
#include "data/ClientDataSet.h"
#include "data/DataSource.h"
#include "data/Field.h"
#include "data/sql/ServerDatabase.h"
#include "data/sql/SqlProvider.h"
#include "platform/widgets/Application.h"

#include <QTest>

#include <memory>

namespace datawidgets {

// person: a key, a required name, a flag as text and as Boolean, a code
// that a radio group shows, a city for the combo box and a number.
inline void createPersons(ServerDatabase *db)
{
    using datatest::exec;
    exec(db, QStringLiteral("CREATE TABLE person (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, "
                            "active CHAR(1), vip BOOLEAN, sex VARCHAR(6), city VARCHAR(20), qty INTEGER)"));
    exec(db, QStringLiteral("INSERT INTO person VALUES (1, 'Ann', 'Y', TRUE, 'F', 'Taipei', 10)"));
    exec(db, QStringLiteral("INSERT INTO person VALUES (2, 'Bob', 'N', FALSE, 'M', 'Hualien', 20)"));
    exec(db, QStringLiteral("INSERT INTO person VALUES (3, 'Cho', NULL, NULL, NULL, NULL, NULL)"));
}

// item: `rows` rows in one statement (both databases know the recursive query).
inline void createItems(ServerDatabase *db, int rows)
{
    using datatest::exec;
    exec(db, QStringLiteral("CREATE TABLE item (id INTEGER PRIMARY KEY, code VARCHAR(10) NOT NULL, qty INTEGER)"));
    exec(db, QStringLiteral("INSERT INTO item (id, code, qty) WITH RECURSIVE n(i) AS "
                            "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                            "SELECT i, 'C' || i, i * 10 FROM n")
                 .arg(rows));
}

// One desk: its database, the provider, a client dataset and a data source.
struct Desk {
    std::unique_ptr<ServerDatabase> db;
    std::unique_ptr<SqlProvider> provider;
    std::unique_ptr<ClientDataSet> data;
    std::unique_ptr<DataSource> source;

    Desk(const QString &backend, const QString &name)
        : db(testdb::openServerDatabase(backend, name)), provider(new SqlProvider(db.get())),
          data(new ClientDataSet), source(new DataSource)
    {
        data->setObjectName(QStringLiteral("data"));
        data->setProvider(provider.get());
        source->setDataSet(data.get());
    }
    ~Desk()
    {
        source.reset();
        data.reset();
        provider.reset();
        db.reset();
    }
    void open(const QString &sql)
    {
        provider->DataRequest(QVariantList{4096, 4097, sql});
        data->Open();
    }
    Field *f(const char *name) const { return data->FieldByName(QLatin1String(name)); }
    QVariant stored(const QString &sql) const { return datatest::scalar(db.get(), sql); }
    // Post and apply; the database then holds what the controls wrote.
    void save() const
    {
        data->Post();
        QCOMPARE(data->ApplyUpdates(0), 0);
    }
};

// The messages that reached the application's exception handling.
struct ErrorLog {
    QStringList messages;
    ErrorLog()
    {
        Application::setExceptionHandler(
            [this](QObject *, const std::exception &e) { messages.append(appexception::messageOf(e)); });
    }
    ~ErrorLog() { Application::setExceptionHandler(nullptr); }
    QStringList take() { return std::exchange(messages, {}); }
};

} // namespace datawidgets

// A widget test on the application object of the system, so that an
// exception from an event handler reaches its exception handling.
#define DATAWIDGETS_TEST_MAIN(TestClass)                                                           \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        Application app(argc, argv);                                                               \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
