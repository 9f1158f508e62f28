// What the register tests share: a fresh register database on SQLite or
// PostgreSQL (tables made by the set-up command), the worked example and
// files made from it, the rows another desk sees, and the boxes shown.
#pragma once

#include "ScriptedUser.h"
#include "TestDatabases.h"

#include "platform/Dialogs.h"
#include "data/sql/ServerDatabase.h"
#include "register/DatabaseTarget.h"
#include "register/RVX3402DM.h"
#include "register/RegisterFile.h"
#include "register/RegisterSchema.h"
#include "register/RegisterUsers.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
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

    Site(const QString &backend, const QString &name) : Site(testdb::createDatabase(backend, name)) {}
    // On a database made already (a server of the test's own).
    explicit Site(const testdb::DatabaseInfo &database) : info(database), target(targetOf(database))
    {
        if (target.isPostgres())
            RVX3402DM::InitDatabase(target);
    }
    bool postgres() const { return target.isPostgres(); }
    QString file(const QString &name) const { return files.filePath(name); }

    // PostgreSQL: the clerks made by clerk(), by the name the test gives
    // them, and their roles; each role's password.
    QHash<QString, QString> roles;
    QString rolePassword = QStringLiteral("pw-%1").arg(QRandomGenerator::global()->generate64(), 0, 36);

    // A clerk with `rights`. SQLite: listed in rvx_user. PostgreSQL: a login
    // role of its own with a password, made by the set-up user as rvxtool
    // user makes it; roles are the server's, so the role's name carries the
    // database's. Returns `name`, the login to give desk().
    QString clerk(const QString &name, TUserRights rights)
    {
        auto admin = desk(QString());
        if (postgres()) {
            const QString role = name + QLatin1Char('_') + info.databaseName;
            admin->SetUserRights(role, rights, rolePassword);
            roles.insert(name, role);
        } else {
            regusers::setRights(admin->RemoteServer()->database()->database(), name, rights);
        }
        return name;
    }
    // Where `login` logs in: its own role for a clerk of clerk() on
    // PostgreSQL, else the site's target.
    DatabaseTarget targetFor(const QString &login) const
    {
        DatabaseTarget t = target;
        if (postgres() && roles.contains(login)) {
            t.user = roles.value(login);
            t.password = rolePassword;
        }
        return t;
    }
    // A desk: the data module on the site, with `login`'s rights (on
    // PostgreSQL: a clerk's role, else the set-up user, who owns the tables).
    std::unique_ptr<RVX3402DM> desk(const QString &login = QStringLiteral("clerk")) const
    {
        auto dm = std::make_unique<RVX3402DM>();
        dm->OpenDatabase(targetFor(login));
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

using testsupport::Boxes;  // answers every box with OK and keeps what was shown

// Changes to the registered example that the entry program's save refuses:
// a header field or the item's cell (`item`) set to `text` ("" empties
// it), the value the database keeps, the entry program's message. One
// row a backend and case.
inline void addSaveFaultCases()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("item");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("message");
    struct Case {
        const char *name;
        QString field;
        bool item;
        QString text;
        QString stored;
        QString message;
    };
    const QList<Case> cases = {
        {"quantity abc", QStringLiteral("qty"), true, QStringLiteral("abc"), QStringLiteral("10"),
         QStringLiteral("請輸入復退運進口數量*欄位資料為數字!!")},
        {"120-byte product name", QStringLiteral("ccc_name"), true, QString(60, QChar(0x96fb)),
         QStringLiteral("筆記型電腦"), QStringLiteral("輸入CCC碼中文名稱*欄位資料過長!!,\n\r請輸入60碼即可")},
        {"emoji in the applicant's name", QStringLiteral("appl_name"), false, QStringLiteral("示範\U0001F600"),
         QStringLiteral("示範貿易股份有限公司"), QStringLiteral("輸入申請人名稱欄位資料含有無法存檔的字元「\U0001F600」!!")},
        {"applicant code missing", QStringLiteral("appl_regno"), false, QString(), QStringLiteral("12345678"),
         QStringLiteral("請輸入完整資料!!")},
        // The entry form's mask keeps no lone blank: the file would hold none.
        {"applicant code a blank", QStringLiteral("appl_regno"), false, QStringLiteral(" "), QStringLiteral("12345678"),
         QStringLiteral("請輸入完整資料!!")},
    };
    for (const QString &b : testdb::backends())
        for (const Case &c : cases)
            QTest::addRow("%s %s", qPrintable(b), c.name) << b << c.field << c.item << c.text << c.stored << c.message;
}

} // namespace regtest
