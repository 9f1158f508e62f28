// What the register tests share: a fresh register database on SQLite or
// PostgreSQL (tables made by the set-up command), the worked example and
// files made from it, the rows another desk sees, and the boxes shown.
#pragma once

#include "ScriptedBoxes.h"
#include "TestDatabases.h"

#include "platform/Dialogs.h"
#include "data/sql/ServerDatabase.h"
#include "register/DatabaseTarget.h"
#include "register/RVX3402DM.h"
#include "register/RegisterFile.h"
#include "register/RegisterSchema.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace regtest {

inline void addBackends()
{
    QTest::addColumn<QString>("backend");
    for (const QString &b : testdb::backends())
        QTest::newRow(qPrintable(b)) << b;
}

inline QString example()
{
    return QStringLiteral(RVX_TEST_FIXTURES "/entry/example.rvx");
}

inline QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

inline DatabaseTarget targetOf(const testdb::DatabaseInfo &info)
{
    DatabaseTarget t;
    t.driver = info.driver;
    t.databaseName = info.databaseName;
    t.host = info.host;
    t.port = info.port;
    t.user = info.user;
    t.password = info.password;
    return t;
}

// A fresh register database: its tables made by the set-up command (an
// SQLite file also makes them itself on first open).
struct Site {
    testdb::DatabaseInfo info;
    DatabaseTarget target;
    QTemporaryDir files;  // the files a test registers and exports

    Site(const QString &backend, const QString &name)
    {
        info = testdb::createDatabase(backend, name);
        target = targetOf(info);
        if (target.isPostgres())
            RVX3402DM::InitDatabase(target);
    }
    bool postgres() const { return target.isPostgres(); }
    QString file(const QString &name) const { return files.filePath(name); }

    // A desk: the data module on the site, with `login`'s rights.
    std::unique_ptr<RVX3402DM> desk(const QString &login = QStringLiteral("clerk")) const
    {
        auto dm = std::make_unique<RVX3402DM>();
        dm->OpenDatabase(target);
        dm->LoadUser(login);
        return dm;
    }

    // What another connection reads, committed only.
    qint64 count(const QString &table) const
    {
        std::unique_ptr<ServerDatabase> db(testdb::openDatabase(info, QStringLiteral("count")));
        QSqlQuery q(db->database());
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) || !q.next()) {
            QTest::qFail(qPrintable(q.lastError().text()), __FILE__, __LINE__);
            return -1;
        }
        return q.value(0).toLongLong();
    }
    QString value(const QString &sql) const
    {
        std::unique_ptr<ServerDatabase> db(testdb::openDatabase(info, QStringLiteral("value")));
        QSqlQuery q(db->database());
        if (!q.exec(sql) || !q.next())
            return QStringLiteral("<%1>").arg(q.lastError().text());
        return q.value(0).toString();
    }
};

// The worked example with changes, written as a file by the entry
// program's writer; returns its path.
inline QString exampleWith(const Site &site, const QString &name,
                           const std::function<void(ApplicationData &)> &change)
{
    ApplicationData a = regfile::readChecked(example());
    change(a);
    const QString path = site.file(name);
    regfile::write(a, path);
    return path;
}

inline int headerIndex(const QString &field)
{
    return int(regschema::headerFields().indexOf(field));
}

using testdb::Boxes;  // answers every box with OK and keeps what was shown

} // namespace regtest
