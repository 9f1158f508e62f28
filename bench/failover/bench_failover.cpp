// What losing the primary of the shared database costs, on throwaway
// clusters of three nodes on loopback (a primary and two synchronous hot
// standbys), through the data layer a form saves with (a Connection over
// the three nodes, a client dataset, the transaction interface):
//
//   kill_to_save   seconds from the SIGKILL of the primary to the next save
//                  that commits, the save started right after the kill and
//                  waiting for the new primary by itself: with the test
//                  cluster's own promotion (pg-cluster.sh promote, run at
//                  once) and with pg_auto_failover (its monitor decides).
//   writer         one desk committing a new record at a time while the
//                  pg_auto_failover primary is lost and replaced F times
//                  (the lost node rejoins as a standby each time): commits
//                  acknowledged, acknowledged but missing afterwards (goal
//                  0), saves refused as already there (applied twice: goal
//                  0), failed attempts (each retried as a clerk's next OK).
//   register       the register's RegisterFiles of N files of 20 items
//                  over the three nodes, the pg_auto_failover primary lost
//                  once half of them are done (at whatever moment of the
//                  next file the kill lands); then the refused files again, as a
//                  clerk runs them again: how many went in by themselves,
//                  how many had to be run again, and whether every file is
//                  there exactly once.
//
//   bench_failover [--runs=N] [--failovers=F] [--files=N] [kill_to_save|writer|register ...]
//
// Run by hand (not part of the test command); it takes two to four minutes.
#include "OwnPgServers.h"

#include "data/ClientDataSet.h"
#include "data/Field.h"
#include "data/IDataBase.h"
#include "data/ObjectBroker.h"
#include "data/Provider.h"
#include "data/sql/AppServer.h"
#include "data/sql/Connection.h"
#include "platform/Exceptions.h"
#include "register/RVX3402DM.h"
#include "register/RegisterFile.h"
#include "register/RegisterSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

int g_runs = 5;
int g_failovers = 10;
int g_files = 1000;

[[noreturn]] void fail(const QString &what)
{
    throw std::runtime_error(what.toStdString());
}

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

void printSpread(const char *name, QList<double> values)
{
    std::sort(values.begin(), values.end());
    std::printf("%-34s runs=%lld  min=%.2f s  median=%.2f s  max=%.2f s\n", name, qlonglong(values.size()),
                values.first(), values.at(values.size() / 2), values.last());
    std::fflush(stdout);
}

// One cluster of three nodes started by `script`.
std::unique_ptr<testdb::OwnPgServers> startCluster(const char *script)
{
    auto own = std::make_unique<testdb::OwnPgServers>(QString::fromUtf8(script), 3);
    if (!own->ok())
        fail(own->error());
    return own;
}

// Runs `sql` as the cluster's superuser on `server`, database `database`.
QList<QVariant> exec(const testdb::PgServer &server, const QString &database, const QString &sql)
{
    const QString name = QStringLiteral("bench-admin");
    QList<QVariant> values;
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(server.host);
        db.setPort(server.port);
        db.setDatabaseName(database);
        db.setUserName(server.login.user);
        db.setPassword(server.login.password);
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (!q.exec(sql))
                error = q.lastError().text();
            while (q.next())
                values.append(q.value(0));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!error.isEmpty())
        fail(sql + QStringLiteral(": ") + error);
    return values;
}

// A new database with the table w (seq key, a text) on the primary,
// replayed by the standbys before it returns.
QString createWriterDatabase(testdb::OwnPgServers &own, const QString &name)
{
    const testdb::PgServer &primary = own.servers().at(own.primary());
    exec(primary, QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE %1").arg(name));
    exec(primary, name, QStringLiteral("CREATE TABLE w (seq INTEGER PRIMARY KEY, note VARCHAR(30))"));
    exec(primary, name, QStringLiteral("INSERT INTO w VALUES (0, 'start')"));
    if (!own.waitForStandbys())
        fail(QStringLiteral("the standbys do not catch up"));
    return name;
}

// A desk: a connection over the three nodes (the primary listed last) and
// a client dataset on w.
struct Desk {
    ObjectBroker broker;
    Connection conn;
    ClientDataSet cds;
    quint16 lastRefusal = 0;  // the code of the last record refused

    Desk(const testdb::OwnPgServers &own, const QString &database)
    {
        const QList<testdb::PgServer> nodes = own.servers();
        for (int i = 1; i <= nodes.size(); ++i)
            broker.addServer(nodes.at((own.primary() + i) % nodes.size()).address());
        conn.setDriverName(QStringLiteral("QPSQL"));
        conn.setDatabaseName(database);
        conn.setUserName(nodes.first().login.user);
        conn.setPassword(nodes.first().login.password);
        conn.setObjectBroker(&broker);
        conn.setUseBroker(true);
        conn.setConnectTimeout(2);
        conn.addProvider(QStringLiteral("w"));
        cds.setRemoteServer(&conn);
        cds.setProviderName(QStringLiteral("w"));
        cds.setCommandText(QStringLiteral("SELECT seq, note FROM w WHERE seq = 0"));
        cds.OnReconcileError = [this](ClientDataSet *, EReconcileError &e, UpdateKind, ReconcileAction &) {
            lastRefusal = e.errorCode();
        };
        cds.Open();
    }
    ~Desk()
    {
        cds.Close();
        conn.Close();
    }
    void append(int seq)
    {
        cds.Append();
        cds.FieldByName(QStringLiteral("seq"))->setValue(seq);
        cds.FieldByName(QStringLiteral("note"))->setValue(QStringLiteral("n%1").arg(seq));
        cds.Post();
    }
    void change(const QString &note)
    {
        cds.First();
        cds.Edit();
        cds.FieldByName(QStringLiteral("note"))->setValue(note);
        cds.Post();
    }
    // One save as the form's OK runs it: new work on a live link, the log
    // applied in a transaction, committed. Returns the records refused
    // (kept in the log); throws what the save raised (the log kept too).
    int save()
    {
        conn.prepareNewWork();
        IDataBase *t = conn.appServer()->queryInterface<IDataBase>();
        t->StartTransaction();
        const int refused = cds.ApplyUpdates(0);
        if (refused > 0) {
            t->Rollback();
            return refused;
        }
        t->Commit();
        return 0;
    }
};

// Saves until a save commits (a clerk's OK after each message); returns
// the failed attempts.
int saveUntilCommitted(Desk &desk)
{
    for (int failed = 0;; ++failed) {
        try {
            if (desk.save() > 0)
                fail(QStringLiteral("a save was refused as a conflict"));
            return failed;
        } catch (const Exception &) {
            if (failed > 1000)
                throw;
        }
    }
}

// Loses the primary of a pg_auto_failover cluster and brings the node back
// as a standby once the monitor promoted another.
void replacePrimary(testdb::OwnPgServers &own)
{
    const int old = own.primary();
    if (!own.lose(old) || !own.settle(60) || !own.rejoin(old) || !own.settle(60))
        fail(own.error());
}

void killToSave()
{
    QList<double> manual, managed;
    for (int run = 0; run < g_runs; ++run) {
        auto own = startCluster(RVX_PG_CLUSTER_SCRIPT);
        Desk desk(*own, createWriterDatabase(*own, QStringLiteral("kill_%1").arg(run)));
        desk.change(QStringLiteral("warm"));
        saveUntilCommitted(desk);
        desk.change(QStringLiteral("after"));
        QElapsedTimer t;
        t.start();
        if (!own->stop(own->primary(), SIGKILL))
            fail(QStringLiteral("the primary does not die"));
        bool promoted = false;
        std::thread manager([&] { promoted = own->promote(); });
        saveUntilCommitted(desk);
        manual.append(seconds(t));
        manager.join();
        if (!promoted)
            fail(own->error());
    }
    printSpread("kill_to_save/pg-cluster.sh promote", manual);

    auto own = startCluster(RVX_PG_AUTOFAILOVER_SCRIPT);
    for (int run = 0; run < g_runs; ++run) {
        if (!own->settle(60))
            fail(own->error());
        Desk desk(*own, createWriterDatabase(*own, QStringLiteral("auto_%1").arg(run)));
        desk.change(QStringLiteral("warm"));
        saveUntilCommitted(desk);
        desk.change(QStringLiteral("after"));
        const int old = own->primary();
        QElapsedTimer t;
        t.start();
        if (!own->lose(old))
            fail(own->error());
        saveUntilCommitted(desk);
        managed.append(seconds(t));
        if (!own->settle(60) || !own->rejoin(old))
            fail(own->error());
    }
    printSpread("kill_to_save/pg_auto_failover", managed);
}

void writer()
{
    auto own = startCluster(RVX_PG_AUTOFAILOVER_SCRIPT);
    const QString database = createWriterDatabase(*own, QStringLiteral("writer"));
    Desk desk(*own, database);
    std::atomic<bool> done{false};
    QString killerError;
    std::thread killer([&] {
        try {
            for (int i = 0; i < g_failovers; ++i) {
                QThread::msleep(1500);  // writing on the new primary first
                replacePrimary(*own);
            }
        } catch (const std::exception &e) {
            killerError = QString::fromUtf8(e.what());
        }
        done = true;
    });
    QList<int> acknowledged;
    int failedAttempts = 0, refused = 0;
    double longest = 0;
    QElapsedTimer t;
    t.start();
    for (int seq = 1; !done; ++seq) {
        desk.append(seq);
        QElapsedTimer one;
        one.start();
        for (;;) {
            try {
                if (desk.save() == 0) {
                    acknowledged.append(seq);
                    break;
                }
                if (desk.lastRefusal == ReconcileDuplicateOnInsert) {
                    // Already there: an earlier attempt reported failed had committed.
                    ++refused;
                    desk.cds.CancelUpdates();
                    break;
                }
                ++failedAttempts;  // refused for another reason: kept, tried again
            } catch (const Exception &) {
                ++failedAttempts;
            }
        }
        longest = std::max(longest, seconds(one));
    }
    const double elapsed = seconds(t);
    killer.join();
    if (!killerError.isEmpty())
        fail(killerError);
    if (!own->settle(60))
        fail(own->error());
    QSet<int> present;
    for (const QVariant &v : exec(own->servers().at(own->primary()), database, QStringLiteral("SELECT seq FROM w")))
        present.insert(v.toInt());
    int missing = 0;
    for (int seq : std::as_const(acknowledged))
        missing += present.contains(seq) ? 0 : 1;
    std::printf("writer/pg_auto_failover             failovers=%d  seconds=%.1f  acknowledged=%lld  missing=%d  "
                "applied_twice=%d  failed_attempts=%d  longest_save=%.2f s\n",
                g_failovers, elapsed, qlonglong(acknowledged.size()), missing, refused, failedAttempts, longest);
    std::fflush(stdout);
}

// N application files of 20 items, as the entry program writes them.
QStringList writeFiles(const QDir &dir)
{
    QStringList paths;
    for (int f = 0; f < g_files; ++f) {
        ApplicationData a;
        a.header = {QStringLiteral("2"), QStringLiteral("AANB9%1").arg(f, 11, 10, QLatin1Char('0')), QString(),
                    QStringLiteral("1A2B3456789012"), QString(), QStringLiteral("%1").arg(12345678 + f),
                    QStringLiteral("示範貿易股份有限公司第%1號").arg(f), QStringLiteral("台北市示範路%1號").arg(f),
                    QStringLiteral("NO.%1 SHIFAN RD. TAIPEI").arg(f), QStringLiteral("02"), QStringLiteral("12345678"),
                    QStringLiteral("100"), QStringLiteral("02"), QStringLiteral("12345679"), QStringLiteral("4"),
                    QStringLiteral("US"), QStringLiteral("基隆港")};
        for (int i = 1; i <= 20; ++i)
            a.items.append({QString::number(i), QStringLiteral("BENB89%1").arg(f * 100 + i, 10, 10, QLatin1Char('0')),
                            QStringLiteral("847130000010"), QStringLiteral("筆記型電腦"), QStringLiteral("14吋"),
                            QStringLiteral("NB-%1").arg(i), QString::number(10 + i), QStringLiteral("SET"),
                            i % 3 ? QString() : QStringLiteral("示範牌"), QString::number(25 + i)});
        const QString path = dir.filePath(QStringLiteral("TW%1.RVX").arg(f, 6, 10, QLatin1Char('0')));
        regfile::write(a, path);
        paths.append(path);
    }
    return paths;
}

void registerAcrossFailover()
{
    QTemporaryDir folder;
    const QStringList paths = writeFiles(QDir(folder.path()));
    auto own = startCluster(RVX_PG_AUTOFAILOVER_SCRIPT);
    const testdb::PgServer primary = own->servers().at(own->primary());
    exec(primary, QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE register"));
    DatabaseTarget direct;
    direct.driver = QStringLiteral("QPSQL");
    direct.databaseName = QStringLiteral("register");
    direct.host = primary.host;
    direct.port = primary.port;
    direct.user = primary.login.user;
    direct.password = primary.login.password;
    RVX3402DM::InitDatabase(direct);
    if (!own->waitForStandbys())
        fail(QStringLiteral("the standbys do not catch up"));

    ObjectBroker broker;
    for (int i = 1; i <= 3; ++i)
        broker.addServer(own->servers().at((own->primary() + i) % 3).address());
    RVX3402DM dm;
    dm.RemoteServer()->setObjectBroker(&broker);
    dm.RemoteServer()->setUseBroker(true);
    dm.RemoteServer()->setConnectTimeout(2);
    DatabaseTarget clustered = direct;
    clustered.viaBroker = true;
    dm.OpenDatabase(clustered);
    dm.LoadUser(QStringLiteral("bench"));

    // The primary is lost once half the files are done, at whatever moment
    // of the next file's work the kill lands.
    QElapsedTimer t;
    t.start();
    std::atomic<bool> halfway{false};
    double killedAt = 0;
    bool killed = false;
    std::thread killer([&] {
        while (!halfway)
            QThread::msleep(1);
        killedAt = seconds(t);
        killed = own->lose(own->primary());
    });
    const QList<RVX3402DM::RegisterResult> first =
        dm.RegisterFiles(paths, [&](int done, int total, const QString &) {
            if (done >= total / 2)
                halfway = true;
        });
    const double firstSeconds = seconds(t);
    halfway = true;
    killer.join();
    if (!killed)
        fail(own->error());
    QStringList again;
    QString reasons;
    for (const RVX3402DM::RegisterResult &r : first)
        if (r.key <= 0) {
            again.append(r.path);
            if (reasons.size() < 300)
                reasons += QStringLiteral(" [%1]").arg(r.reason.simplified().left(100));
        }
    for (qsizetype i = first.size(); i < paths.size(); ++i)  // not tried: the batch stopped
        again.append(paths.at(i));
    if (!own->settle(60))
        fail(own->error());
    t.restart();
    int refusedAsThere = 0, stillRefused = 0;
    if (!again.isEmpty())
        for (const RVX3402DM::RegisterResult &r : dm.RegisterFiles(again)) {
            if (r.key > 0)
                continue;
            if (r.reason.contains(QStringLiteral("鍵值重覆")))
                ++refusedAsThere;
            else
                ++stillRefused;
        }
    const double againSeconds = seconds(t);
    const QList<QVariant> counts = exec(own->servers().at(own->primary()), QStringLiteral("register"),
                                        QStringLiteral("SELECT count(*) FROM (SELECT %1, count(*) AS n FROM %2 "
                                                       "GROUP BY %1) g WHERE n = 1")
                                            .arg(regschema::kSourceFile, regschema::kApplicationTable));
    std::printf("register/pg_auto_failover           files=%d  first_run=%.1f s (primary lost at %.1f s)  "
                "done_by_itself=%lld  run_again=%lld (%.1f s)  refused_as_there=%d  still_refused=%d  "
                "exactly_once=%d\n",
                g_files, firstSeconds, killedAt, qlonglong(g_files - again.size()), qlonglong(again.size()),
                againSeconds, refusedAsThere, stillRefused, counts.value(0).toInt());
    if (!reasons.isEmpty())
        std::printf("  first run refused:%s\n", qPrintable(reasons));
    std::fflush(stdout);
}

void takeOption(int &argc, char **argv, const char *name, int &value)
{
    const size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, length) != 0 || argv[i][length] != '=')
            continue;
        value = std::atoi(argv[i] + length + 1);
        for (int j = i; j + 1 < argc; ++j)
            argv[j] = argv[j + 1];
        --argc;
        return;
    }
}

} // namespace

int main(int argc, char **argv)
{
    takeOption(argc, argv, "--runs", g_runs);
    takeOption(argc, argv, "--failovers", g_failovers);
    takeOption(argc, argv, "--files", g_files);
    QCoreApplication app(argc, argv);
    QStringList parts = app.arguments().mid(1);
    if (parts.isEmpty())
        parts = {QStringLiteral("kill_to_save"), QStringLiteral("writer"), QStringLiteral("register")};
    try {
        for (const QString &part : std::as_const(parts)) {
            if (part == QLatin1String("kill_to_save"))
                killToSave();
            else if (part == QLatin1String("writer"))
                writer();
            else if (part == QLatin1String("register"))
                registerAcrossFailover();
            else
                fail(QStringLiteral("unknown part %1 (kill_to_save, writer, register)").arg(part));
        }
    } catch (const Exception &e) {
        std::fprintf(stderr, "bench_failover: %s\n", qPrintable(e.message()));
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_failover: %s\n", e.what());
        return 1;
    }
    return 0;
}
