// The register on a PostgreSQL cluster (a primary and two synchronous hot
// standbys, scripts/pg-cluster.sh), reached through a list of its nodes as
// a new site would set it up: the tables made once with rvxtool init, an
// application registered on the primary is there under its key after the
// primary died and a standby was promoted, and registering it again is
// refused; a query-only clerk stays query-only whichever node answers (the
// window's buttons, the data module, rvxtool); rvxtool register goes on
// across a failover by itself, each file registered once, also when the
// COMMIT's answer was lost and nobody could tell at once how it ended.
//
// Each case starts a cluster of its own and promotes a standby itself, as a
// failover manager would. PostgreSQL only.
#include "OwnPgServers.h"
#include "RegisterDesk.h"

#include "RvxTool.h"
#include "data/sql/Connection.h"
#include "data/sql/ServerDatabase.h"
#include "register/RegisterUsers.h"
#include "resources/Messages.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <atomic>
#include <csignal>
#include <thread>

using namespace regtest;

namespace {

const QString kDuplicate = QStringLiteral("鍵值重覆,資料無法新增！");

rvxtool::Result tool(const QStringList &args)
{
    return rvxtool::run(args);
}

// The example under another import declaration (the register's unique key).
QString declaration(int n)
{
    return QStringLiteral("AANB9012%1").arg(n, 8, 10, QLatin1Char('0'));
}

} // namespace

class tst_RegisterCluster : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void registeredApplicationOutlivesThePrimary();
    void queryOnlyClerkStaysQueryOnly_data();
    void queryOnlyClerkStaysQueryOnly();
    void fileWhoseCommitOutcomeWasUnknown_data();
    void fileWhoseCommitOutcomeWasUnknown();
    void registerGoesOnAcrossAFailover();

private:
    testdb::PgServer primary() const { return m_own->servers().at(m_own->primary()); }
    // postgresql://n1,n0,n2/db?user=...&password=... (a standby listed
    // first), as the set-up user or as `user`.
    QString uri(const QString &user = {}, const QString &password = {}) const;
    DatabaseTarget clusterTarget() const { return DatabaseTarget::parse(uri()); }
    // The database as a fresh connection to the primary sees it.
    testdb::DatabaseInfo onPrimary() const;
    QString value(const QString &sql) const;
    bool killPrimaryAndPromote();

    std::unique_ptr<testdb::OwnPgServers> m_own;
    testdb::DatabaseInfo m_info;
};

void tst_RegisterCluster::init()
{
    m_own = std::make_unique<testdb::OwnPgServers>(QStringLiteral(RVX_PG_CLUSTER_SCRIPT), 3);
    QVERIFY2(m_own->ok(), qPrintable(m_own->error()));
    m_info = testdb::createDatabase(primary(), QStringLiteral("regcluster"));
    // A node lists no database it has not replayed yet (and libpq gives up
    // on such a node's refusal instead of trying the next).
    QVERIFY(m_own->waitForStandbys());
}

void tst_RegisterCluster::cleanup()
{
    TfmBase::setMainForm(nullptr);
    m_own.reset();
}

QString tst_RegisterCluster::uri(const QString &user, const QString &password) const
{
    const QList<testdb::PgServer> &n = m_own->servers();
    return QStringLiteral("postgresql://%1,%2,%3/%4?user=%5&password=%6&application_name=rvx-desk")
        .arg(n[1].address(), n[0].address(), n[2].address(), m_info.databaseName,
             user.isEmpty() ? m_info.user : user, user.isEmpty() ? m_info.password : password);
}

testdb::DatabaseInfo tst_RegisterCluster::onPrimary() const
{
    testdb::DatabaseInfo there = m_info;
    there.host = primary().host;
    there.port = primary().port;
    return there;
}

QString tst_RegisterCluster::value(const QString &sql) const
{
    std::unique_ptr<ServerDatabase> db(testdb::openDatabase(onPrimary(), QStringLiteral("value")));
    QSqlQuery q(db->database());
    if (!q.exec(sql) || !q.next())
        return QStringLiteral("<%1>").arg(q.lastError().text());
    return q.value(0).toString();
}

bool tst_RegisterCluster::killPrimaryAndPromote()
{
    const int old = m_own->primary();
    return m_own->stop(old, SIGKILL) && m_own->promote() && m_own->primary() != old;
}

void tst_RegisterCluster::registeredApplicationOutlivesThePrimary()
{
    // A desk's site file lists the nodes, a standby first; the password is
    // libpq's own (PGPASSWORD here, ~/.pgpass at a desk). One init without
    // --db makes the tables on the primary, and so on every node.
    QTemporaryDir config;
    {
        const QList<testdb::PgServer> &n = m_own->servers();
        QFile ini(config.filePath(QStringLiteral("QVDACFG.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[APServer]\napserver1=%1\napserver2=%2\napserver3=%3\n"
                                 "[RVX3402]\ndatabase=%4\nuser=%5\n")
                      .arg(n[1].address(), n[0].address(), n[2].address(), m_info.databaseName, m_info.user)
                      .toUtf8());
    }
    qputenv("RVX_CONFIG_DIR", config.path().toLocal8Bit());
    qputenv("PGPASSWORD", m_info.password.toUtf8());
    const auto unset = qScopeGuard([] {
        qunsetenv("RVX_CONFIG_DIR");
        qunsetenv("PGPASSWORD");
    });
    const rvxtool::Result init = tool({QStringLiteral("init")});
    QCOMPARE(init.exitCode, 0);
    QCOMPARE(init.out, QStringLiteral("postgresql://%1@%2,%3,%4/%5: ready\n")
                           .arg(m_info.user, m_own->servers()[1].address(), m_own->servers()[0].address(),
                                m_own->servers()[2].address(), m_info.databaseName)
                           .toUtf8());
    QVERIFY(m_own->waitForStandbys());
    for (const testdb::PgServer &node : m_own->servers()) {
        testdb::DatabaseInfo there = m_info;
        there.host = node.host;
        there.port = node.port;
        std::unique_ptr<ServerDatabase> db(testdb::openDatabase(there, QStringLiteral("tables")));
        QVERIFY2(regschema::exists(db->database()), qPrintable(node.address()));
    }

    const rvxtool::Result first = tool({QStringLiteral("register"), example()});
    QCOMPARE(first.exitCode, 0);
    QCOMPARE(first.out, (example() + QStringLiteral(": registered 1\n")).toUtf8());
    // The URI's libpq options reach the server.
    {
        RVX3402DM dm;
        dm.OpenDatabase(clusterTarget());
        QCOMPARE(dm.RemoteServer()->connectedTo(), primary().address());
        QSqlQuery q(dm.RemoteServer()->database()->database());
        QVERIFY(q.exec(QStringLiteral("SHOW application_name")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("rvx-desk"));
    }

    // With the primary dead and none promoted yet, what only reads is served by a standby.
    const QString declared = value(QStringLiteral("SELECT imp_appl_cust FROM rvx_application"));
    const testdb::PgServer old = primary();
    QVERIFY(m_own->stop(m_own->primary(), SIGKILL));
    const rvxtool::Result meanwhile = tool({QStringLiteral("find"), QStringLiteral("--db"), uri(),
                                            QStringLiteral("imp_appl_cust=") + declared});
    QCOMPARE(meanwhile.exitCode, 0);
    QCOMPARE(meanwhile.out, QByteArray("1\n"));
    QVERIFY2(m_own->promote(), qPrintable(m_own->error()));
    QVERIFY(primary().address() != old.address());

    // Found under the same key, and written back as it came in.
    const rvxtool::Result found = tool({QStringLiteral("find"), QStringLiteral("--db"), uri(),
                                        QStringLiteral("imp_appl_cust=") + declared});
    QCOMPARE(found.exitCode, 0);
    QCOMPARE(found.out, QByteArray("1\n"));
    QTemporaryDir out;
    const QString back = out.filePath(QStringLiteral("back.RVX"));
    QCOMPARE(tool({QStringLiteral("export"), QStringLiteral("--db"), uri(), QStringLiteral("1"), back}).exitCode, 0);
    QCOMPARE(bytesOf(back), bytesOf(example()));

    // The uniqueness rule is the cluster's: the same file again is refused.
    const rvxtool::Result again = tool({QStringLiteral("register"), QStringLiteral("--db"), uri(), example()});
    QCOMPARE(again.exitCode, 1);
    QCOMPARE(again.out, (example() + QStringLiteral(": ") + kDuplicate + QLatin1Char('\n')).toUtf8());
    // And the key sequence too: the next application takes the next key.
    Site site(onPrimary());
    const QString other = exampleWith(site, QStringLiteral("other.RVX"), [](ApplicationData &a) {
        a.header[headerIndex(QStringLiteral("imp_appl_cust"))] = declaration(2);
    });
    const rvxtool::Result next = tool({QStringLiteral("register"), QStringLiteral("--db"), uri(), other});
    QCOMPARE(next.exitCode, 0);
    QVERIFY2(QRegularExpression(QStringLiteral(": registered ([2-9]|[1-9][0-9]+)\n$"))
                 .match(QString::fromUtf8(next.out))
                 .hasMatch(),
             next.out.constData());
    QCOMPARE(value(QStringLiteral("SELECT count(*) FROM rvx_application")), QStringLiteral("2"));
}

void tst_RegisterCluster::queryOnlyClerkStaysQueryOnly_data()
{
    QTest::addColumn<QString>("nodes");
    QTest::newRow("every node up, a standby answers") << "up";
    QTest::newRow("the standbys down, the primary answers") << "primary only";
    QTest::newRow("after a failover") << "failover";
}

void tst_RegisterCluster::queryOnlyClerkStaysQueryOnly()
{
    QFETCH(QString, nodes);
    RegisterDesk desk(onPrimary());
    qint64 key = 0;
    {
        Boxes boxes;
        key = desk.site.desk(QString())->RegisterFile(example());
    }
    // The clerk's own role, which may only read the register's tables.
    desk.site.clerk(QStringLiteral("viewer"), TUserRights(urQuery));
    const QString role = desk.site.roles.value(QStringLiteral("viewer"));
    QVERIFY(m_own->waitForStandbys());
    if (nodes == QLatin1String("primary only")) {
        for (int i = 0; i < m_own->servers().size(); ++i)
            if (i != m_own->primary())
                QVERIFY(m_own->stop(i, SIGKILL));
    } else if (nodes == QLatin1String("failover")) {
        QVERIFY2(killPrimaryAndPromote(), qPrintable(m_own->error()));
    }
    const bool standbyAnswers = nodes != QLatin1String("primary only");

    // The window: the rights read on the primary, the reading on a standby
    // when one answers, the buttons of a query-only clerk.
    desk.site.target = clusterTarget();
    QVERIFY(desk.start(QStringLiteral("viewer")));
    QCOMPARE(desk.dm->USER()->Role()->Rights(), TUserRights(urQuery));
    QVERIFY(desk.dm->RemoteServer()->ReadOnly());
    QCOMPARE(desk.dm->RemoteServer()->connectedTo() != primary().address(), standbyAnswers);
    for (TButtonID id : {tbbAdd, tbbModify, tbbDelete, tbbOK, tbbCopyRecord})
        QVERIFY2(!desk.form->NAV->Buttons(id)->isVisibleTo(desk.form.get()), qPrintable(QString::number(id)));
    for (TButtonID id : {tbbEnterQuery, tbbExecQuery, tbbFirst, tbbNext})
        QVERIFY2(desk.form->NAV->Buttons(id)->isVisibleTo(desk.form.get()), qPrintable(QString::number(id)));
    QVERIFY(!desk.form->SpeedButton1->isVisibleTo(desk.form.get()));
    QCOMPARE(desk.dm->CurrentKey(), key);
    QCOMPARE(desk.dm->Find({{QStringLiteral("appl_name"), QStringLiteral("示範")}}), QList<qint64>{key});
    {
        Boxes boxes;
        const QString other = exampleWith(desk.site, QStringLiteral("other.RVX"), [](ApplicationData &a) {
            a.header[headerIndex(QStringLiteral("imp_appl_cust"))] = declaration(2);
        });
        try {
            desk.dm->RegisterFile(other);
            QFAIL("registered without the add right");
        } catch (const ERegisterRefused &e) {
            QCOMPARE(e.reason(), ERegisterRefused::Reason::NoRight);
        }
    }
    desk.form.reset();
    desk.dm.reset();

    // rvxtool: find and export read (on a standby when one answers); register is refused.
    const QString asClerk = uri(role, desk.site.rolePassword);
    QCOMPARE(tool({QStringLiteral("find"), QStringLiteral("--db"), asClerk, QStringLiteral("appl_name=示範")}).out,
             QByteArray::number(key) + '\n');
    const QString other = desk.site.file(QStringLiteral("other.RVX"));
    const rvxtool::Result refused = tool({QStringLiteral("register"), QStringLiteral("--db"), asClerk, other});
    QCOMPARE(refused.exitCode, 1);
    QCOMPARE(refused.out, (other + QStringLiteral(": ") + msg(Msg::NoAddRight) + QLatin1Char('\n')).toUtf8());
    QCOMPARE(tool({QStringLiteral("user"), QStringLiteral("--db"), uri(), role}).out,
             (role + QStringLiteral(": query\n")).toUtf8());
    QCOMPARE(value(QStringLiteral("SELECT count(*) FROM rvx_application")), QStringLiteral("1"));
}

void tst_RegisterCluster::fileWhoseCommitOutcomeWasUnknown_data()
{
    QTest::addColumn<bool>("committed");
    QTest::newRow("killed before COMMIT reached it") << false;
    QTest::newRow("committed, the answer lost") << true;
}

// The primary dies at the COMMIT of the second file, and no new primary
// answers before the connection's lookup gives up: nobody can tell at
// once whether the file is stored. The register saves it again on the
// primary promoted then: committed, it is refused there as registered
// already under the key of that very attempt, which is the truth; not
// committed, it is stored now. Either way once, said registered, and no
// duplicate box.
void tst_RegisterCluster::fileWhoseCommitOutcomeWasUnknown()
{
    QFETCH(bool, committed);
    Site site(onPrimary());
    QStringList files{example()};
    for (int n = 2; n <= 3; ++n)
        files.append(exampleWith(site, QStringLiteral("f%1.RVX").arg(n), [n](ApplicationData &a) {
            a.header[headerIndex(QStringLiteral("imp_appl_cust"))] = declaration(n);
        }));
    QVERIFY(m_own->waitForStandbys());

    RVX3402DM dm;
    dm.OpenDatabase(clusterTarget());
    dm.LoadUser(QStringLiteral("clerk"));
    Connection *conn = dm.RemoteServer();
    conn->setConnectTimeout(2);
    conn->setFailoverTimeout(600);  // the lookup gives up before the promotion

    const testdb::PgServer old = primary();
    int failingOver = 0;
    std::atomic<bool> killed = false;
    bool promoted = false;
    qint64 attemptKey = 0;
    // The lookup waits, then the register reconnects: the standby is
    // promoted as the reconnecting starts.
    const QMetaObject::Connection promoting = connect(conn, &Connection::failingOver, this, [&](bool busy) {
        if (busy && ++failingOver == 2)
            promoted = m_own->promote();
    });
    const auto stopPromoting = qScopeGuard([&] { disconnect(promoting); });
    std::thread watcher;
    const auto joined = qScopeGuard([&] {
        if (watcher.joinable())
            watcher.join();
    });
    int decided = 0;
    const auto arm = [&] {
        conn->database()->setBeforeCommit([&] {
            attemptKey = dm.CurrentKey();
            if (!committed) {
                killed = m_own->stop(m_own->primary(), SIGKILL);
                return;
            }
            // The primary commits but waits for a standby that never
            // answers while the log streams to both; once they hold it, it
            // dies before it answers.
            const testdb::DatabaseInfo admin = onPrimary();
            QVERIFY(testdb::holdCommitAnswers(admin));
            watcher = std::thread([&, admin] { killed = testdb::heldCommitStreamed(admin) && m_own->stop(0, SIGKILL); });
        });
    };
    Boxes boxes;
    QList<RVX3402DM::RegisterResult> results;
    results = dm.RegisterFiles(files, {}, [&](const RVX3402DM::RegisterResult &) {
        // The second file's save is the one the kill hits.
        if (++decided == 1)
            arm();
    });
    if (watcher.joinable())
        watcher.join();
    QVERIFY(killed);
    QVERIFY2(promoted, qPrintable(m_own->error()));
    QCOMPARE(m_own->primary() == 0, false);
    QCOMPARE(boxes.texts(), QStringList{});
    QCOMPARE(results.size(), 3);
    QSet<qint64> keys;
    for (int i = 0; i < 3; ++i) {
        const RVX3402DM::RegisterResult &r = results.at(i);
        QVERIFY2(r.key > 0, qPrintable(r.path + QStringLiteral(": ") + r.reason));
        const QString decl = i == 0 ? value(QStringLiteral("SELECT imp_appl_cust FROM rvx_application WHERE app_key = 1"))
                                    : declaration(i + 1);
        QCOMPARE(value(QStringLiteral("SELECT app_key FROM rvx_application WHERE imp_appl_cust = '%1'").arg(decl)),
                 QString::number(r.key));
        keys.insert(r.key);
    }
    QCOMPARE(keys.size(), 3);
    // The true answer: the attempt that committed holds the file.
    QVERIFY(attemptKey > 0);
    QCOMPARE(results.at(1).key == attemptKey, committed);
    QCOMPARE(value(QStringLiteral("SELECT count(*) FROM rvx_application")), QStringLiteral("3"));
    QCOMPARE(value(QStringLiteral("SELECT count(*) FROM rvx_item")), QStringLiteral("3"));
}

// rvxtool register, as the program, over many files; the primary killed
// while it runs and a standby promoted: every file registered once, under
// the key its line names.
void tst_RegisterCluster::registerGoesOnAcrossAFailover()
{
    Site site(onPrimary());
    constexpr int kFiles = 60;
    QStringList files;
    for (int n = 1; n <= kFiles; ++n)
        files.append(exampleWith(site, QStringLiteral("d%1.RVX").arg(n), [n](ApplicationData &a) {
            a.header[headerIndex(QStringLiteral("imp_appl_cust"))] = declaration(n);
        }));
    QVERIFY(m_own->waitForStandbys());

    QProcess rvxtool;
    rvxtool.start(QStringLiteral(RVXTOOL_EXE), QStringList{QStringLiteral("register"), QStringLiteral("--db"), uri()} + files);
    QVERIFY(rvxtool.waitForStarted());
    QByteArray out;
    // Killed in the middle: after a third of the files, while the next one saves.
    while (out.count('\n') < kFiles / 3 && rvxtool.state() == QProcess::Running) {
        rvxtool.waitForReadyRead(100);
        out += rvxtool.readAllStandardOutput();
    }
    QVERIFY2(killPrimaryAndPromote(), qPrintable(m_own->error()));
    QVERIFY(rvxtool.waitForFinished(120000));
    out += rvxtool.readAllStandardOutput();
    QCOMPARE(rvxtool.exitCode(), 0);
    QVERIFY(out.count('\n') == kFiles);

    const QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    std::unique_ptr<ServerDatabase> db(testdb::openDatabase(onPrimary(), QStringLiteral("check")));
    QSqlQuery q(db->database());
    QVERIFY(q.exec(QStringLiteral("SELECT imp_appl_cust, app_key FROM rvx_application")));
    QHash<QString, qint64> stored;
    while (q.next()) {
        QVERIFY2(!stored.contains(q.value(0).toString()), qPrintable(q.value(0).toString()));
        stored.insert(q.value(0).toString(), q.value(1).toLongLong());
    }
    QCOMPARE(stored.size(), kFiles);
    for (int n = 1; n <= kFiles; ++n)
        QCOMPARE(lines.at(n - 1),
                 files.at(n - 1) + QStringLiteral(": registered ") + QString::number(stored.value(declaration(n))));
    QCOMPARE(value(QStringLiteral("SELECT count(*) FROM rvx_item")), QString::number(kFiles));
}

QTEST_MAIN(tst_RegisterCluster)
#include "tst_registercluster.moc"
