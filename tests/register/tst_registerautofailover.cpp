// rvxtool register, as the program, over the three nodes of a PostgreSQL
// cluster that pg_auto_failover keeps (a monitor, a primary and two
// synchronous hot standbys), the primary listed last. The primary's machine
// is lost while the run goes on (its keeper and its server killed at once),
// in the middle of a file's save, and nobody in the test promotes anything:
// the monitor picks the new primary and the run finds it by itself, saving
// the cut-off file again there. Every file is registered exactly once,
// under the key its line names, none is refused as a duplicate of itself,
// and the run ends as one that went well.
//
// The test loses the primary, so it starts a cluster of its own.
// PostgreSQL only.
#include "OwnPgServers.h"
#include "RegisterTestKit.h"

#include <QHash>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>

#include <csignal>

using namespace regtest;

class tst_RegisterAutoFailover : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void registerGoesOnAcrossALostPrimary();

private:
    std::unique_ptr<testdb::OwnPgServers> m_own;
};

void tst_RegisterAutoFailover::initTestCase()
{
    m_own = std::make_unique<testdb::OwnPgServers>(QStringLiteral(RVX_PG_AUTOFAILOVER_SCRIPT), 3);
    QVERIFY2(m_own->ok(), qPrintable(m_own->error()));
}

void tst_RegisterAutoFailover::registerGoesOnAcrossALostPrimary()
{
    QVERIFY2(m_own->settle(), qPrintable(m_own->error()));
    const QList<testdb::PgServer> nodes = m_own->servers();
    const int old = m_own->primary();
    const testdb::DatabaseInfo info = testdb::createDatabase(nodes[old], QStringLiteral("regautofailover"));
    Site site(info);  // the tables, made on the primary and so on every node

    // Files of several items (a save of several statements, stored whole or
    // not at all), each under a declaration of its own.
    constexpr int kFiles = 80;
    constexpr int kItems = 10;
    const QString kRun = QStringLiteral("rvxtool-across-failover");
    QStringList files;
    for (int n = 1; n <= kFiles; ++n)
        files.append(exampleWith(site, QStringLiteral("d%1.RVX").arg(n), [n](ApplicationData &a) {
            a.header[headerIndex(QStringLiteral("imp_appl_cust"))] =
                QStringLiteral("AANB9012%1").arg(n, 8, 10, QLatin1Char('0'));
            const QStringList item = a.items.first();
            for (int i = 2; i <= kItems; ++i) {
                QStringList another = item;
                another[0] = QString::number(i);
                a.items.append(another);
            }
        }));
    QVERIFY(m_own->waitForStandbys());

    QStringList listed;
    for (int i = 1; i <= nodes.size(); ++i)  // the primary last
        listed.append(nodes[(old + i) % nodes.size()].address());
    const QString uri = QStringLiteral("postgresql://%1/%2?user=%3&password=%4&application_name=%5")
                            .arg(listed.join(QLatin1Char(',')), info.databaseName, info.user, info.password,
                                 kRun);

    QProcess rvxtool;
    rvxtool.start(QStringLiteral(RVXTOOL_EXE), QStringList{QStringLiteral("register"), QStringLiteral("--db"), uri} + files);
    QVERIFY(rvxtool.waitForStarted());
    QByteArray out;
    while (out.count('\n') < kFiles / 3 && rvxtool.state() == QProcess::Running) {
        rvxtool.waitForReadyRead(100);
        out += rvxtool.readAllStandardOutput();
    }
    // After a third of the files the machine is lost in the middle of a
    // file's save, its transaction open on the primary: the run is held
    // there (between two statements) while the machine goes.
    {
        std::unique_ptr<ServerDatabase> admin(testdb::openDatabase(info, QStringLiteral("watch")));
        const auto runsState = [&] {
            QSqlQuery q(admin->database());
            return q.exec(QStringLiteral("SELECT string_agg(state, ',') FROM pg_stat_activity "
                                         "WHERE application_name = '%1'").arg(kRun)) && q.next()
                       ? q.value(0).toString()
                       : q.lastError().text();
        };
        for (bool held = false; !held;) {
            QVERIFY2(rvxtool.state() == QProcess::Running, "the run was over before the primary was lost");
            QVERIFY(::kill(pid_t(rvxtool.processId()), SIGSTOP) == 0);
            QString state = runsState();
            for (int i = 0; i < 100 && state.contains(QLatin1String("active")); ++i)  // its last statement ends
                state = runsState();
            held = state == QLatin1String("idle in transaction");
            if (!held)
                QVERIFY(::kill(pid_t(rvxtool.processId()), SIGCONT) == 0);
        }
    }
    const bool lost = m_own->lose(old);
    QVERIFY(::kill(pid_t(rvxtool.processId()), SIGCONT) == 0);
    QVERIFY2(lost, qPrintable(m_own->error()));
    QVERIFY(rvxtool.waitForFinished(120000));
    out += rvxtool.readAllStandardOutput();
    const QByteArray err = rvxtool.readAllStandardError();
    QVERIFY2(!out.contains("鍵值重覆"), out.constData());
    QVERIFY2(rvxtool.exitStatus() == QProcess::NormalExit && rvxtool.exitCode() == 0,
             (out.mid(out.lastIndexOf('\n', out.size() - 2) + 1) + err).constData());
    const QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), kFiles);

    // On the primary the monitor picked: each file once, under its line's key.
    QVERIFY2(m_own->settle(), qPrintable(m_own->error()));
    QVERIFY(m_own->primary() != old);
    testdb::DatabaseInfo there = info;
    there.host = m_own->servers().at(m_own->primary()).host;
    there.port = m_own->servers().at(m_own->primary()).port;
    std::unique_ptr<ServerDatabase> db(testdb::openDatabase(there, QStringLiteral("check")));
    QSqlQuery q(db->database());
    QVERIFY(q.exec(QStringLiteral("SELECT source_file, app_key, (SELECT count(*) FROM rvx_item i "
                                  "WHERE i.app_key = a.app_key) FROM rvx_application a")));
    QHash<QString, qint64> stored;
    while (q.next()) {
        const QString file = q.value(0).toString();
        QVERIFY2(!stored.contains(file), qPrintable(file + QStringLiteral(" registered twice")));
        QCOMPARE(q.value(2).toInt(), kItems);
        stored.insert(file, q.value(1).toLongLong());
    }
    QCOMPARE(stored.size(), kFiles);
    for (int n = 1; n <= kFiles; ++n) {
        const QString file = QStringLiteral("d%1.RVX").arg(n);
        QVERIFY2(stored.contains(file), qPrintable(file + QStringLiteral(" missing")));
        QCOMPARE(lines.at(n - 1), files.at(n - 1) + QStringLiteral(": registered ") + QString::number(stored.value(file)));
    }
}

QTEST_GUILESS_MAIN(tst_RegisterAutoFailover)
#include "tst_registerautofailover.moc"
