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
//   register       N files of 20 items registered over the three nodes,
//                  the pg_auto_failover primary lost once half of them
//                  are done (at whatever moment of the next file the kill
//                  lands): through the register's RegisterFiles in this
//                  process, and as a whole `rvxtool register` process with
//                  the nodes in --db. Total time, files not registered by
//                  the run itself, files missing or there twice afterwards
//                  (goal 0 and 0).
//   Every part also gives the longest wait of one reconnect or commit
//   lookup (the connection's failingOver) against the connection's
//   FailoverTimeout; the rvxtool run, the time from the kill to its next
//   line (that wait and one file's save).
//
//   bench_failover [--runs=N] [--failovers=F] [--files=N] [kill_to_save|writer|register ...]
//
// Run by hand (not part of the test command); with --runs=3 it takes about
// eight minutes.
#include "BenchApplications.h"
#include "BenchOptions.h"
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
#include "register/RegisterSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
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

// The longest time one reconnect or commit lookup of `conn` waited for a
// primary (failingOver true to false).
class FailoverWaits {
public:
    explicit FailoverWaits(Connection &conn)
    {
        m_watch = QObject::connect(&conn, &Connection::failingOver, [this](bool busy) {
            if (busy) {
                m_timer.start();
            } else if (m_timer.isValid()) {
                m_longest = std::max(m_longest, seconds(m_timer));
                m_timer.invalidate();
            }
        });
    }
    ~FailoverWaits() { QObject::disconnect(m_watch); }
    double longest() const { return m_longest; }

private:
    QMetaObject::Connection m_watch;
    QElapsedTimer m_timer;
    double m_longest = 0;
};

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

void printWait(const char *name, const QList<double> &waits, int timeout)
{
    std::printf("%-34s longest wait for a primary: %.2f s of FailoverTimeout %.1f s\n", name,
                *std::max_element(waits.begin(), waits.end()), timeout / 1000.0);
    std::fflush(stdout);
}

void killToSave()
{
    QList<double> manual, managed, manualWaits, managedWaits;
    int timeout = 0;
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
        const FailoverWaits waits(desk.conn);
        std::thread manager([&] { promoted = own->promote(); });
        saveUntilCommitted(desk);
        manual.append(seconds(t));
        manualWaits.append(waits.longest());
        timeout = desk.conn.FailoverTimeout();
        manager.join();
        if (!promoted)
            fail(own->error());
    }
    printSpread("kill_to_save/pg-cluster.sh promote", manual);
    printWait("kill_to_save/pg-cluster.sh promote", manualWaits, timeout);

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
        const FailoverWaits waits(desk.conn);
        if (!own->lose(old))
            fail(own->error());
        saveUntilCommitted(desk);
        managed.append(seconds(t));
        managedWaits.append(waits.longest());
        if (!own->settle(60) || !own->rejoin(old))
            fail(own->error());
    }
    printSpread("kill_to_save/pg_auto_failover", managed);
    printWait("kill_to_save/pg_auto_failover", managedWaits, timeout);
}

void writer()
{
    auto own = startCluster(RVX_PG_AUTOFAILOVER_SCRIPT);
    const QString database = createWriterDatabase(*own, QStringLiteral("writer"));
    Desk desk(*own, database);
    const FailoverWaits waits(desk.conn);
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
                "applied_twice=%d  failed_attempts=%d  longest_save=%.2f s  longest_wait=%.2f s of %.1f s\n",
                g_failovers, elapsed, qlonglong(acknowledged.size()), missing, refused, failedAttempts, longest,
                waits.longest(), desk.conn.FailoverTimeout() / 1000.0);
    std::fflush(stdout);
}

// N application files of 20 items, as the entry program writes them.
QStringList writeFiles(const QDir &dir)
{
    QStringList paths;
    for (int f = 0; f < g_files; ++f)
        paths.append(benchdb::writeBenchApplication(dir, benchdb::benchApplication(f, 20), f));
    return paths;
}

// How a register run across a failover went.
struct RegisterRun {
    double seconds = 0;      // the whole run
    double killedAt = 0;     // the kill, from the run's start
    double longestWait = 0;  // in the process: one reconnect or lookup; rvxtool: the longest pause between two lines
    int lost = -1;           // the node lost
    int exitCode = 0;        // rvxtool's
    int notDone = 0;         // refused or not tried by the run itself
    int missing = 0;         // files not in the register afterwards
    int twice = 0;           // files in it more than once
    qint64 items = 0;        // items stored
    QString reasons;         // why files were not done (the first few)
};

// The primary of a register run lost on a thread of its own once the run
// is halfway (`halfway` set by the run), the moment noted in the run.
class HalfwayLoss {
public:
    HalfwayLoss(testdb::OwnPgServers &own, const QElapsedTimer &t, RegisterRun &r) : m_own(own)
    {
        r.lost = own.primary();
        m_killer = std::thread([this, &t, &r] {
            while (!halfway)
                QThread::msleep(1);
            r.killedAt = seconds(t);
            m_killed = m_own.lose(r.lost);
        });
    }
    ~HalfwayLoss()
    {
        halfway = true;
        if (m_killer.joinable())
            m_killer.join();
    }
    // Waits for the loss, which must have happened.
    void finish()
    {
        halfway = true;
        m_killer.join();
        if (!m_killed)
            fail(m_own.error());
    }

    std::atomic<bool> halfway{false};

private:
    testdb::OwnPgServers &m_own;
    std::thread m_killer;
    bool m_killed = false;
};

// A new register database on the primary (its tables made there, and so
// on every node), replayed by the standbys; the target names the primary.
DatabaseTarget newRegister(testdb::OwnPgServers &own, const QString &name)
{
    if (!own.settle(60))
        fail(own.error());
    const testdb::PgServer primary = own.servers().at(own.primary());
    exec(primary, QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE %1").arg(name));
    DatabaseTarget direct;
    direct.driver = QStringLiteral("QPSQL");
    direct.databaseName = name;
    direct.host = primary.host;
    direct.port = primary.port;
    direct.user = primary.login.user;
    direct.password = primary.login.password;
    RVX3402DM::InitDatabase(direct);
    if (!own.waitForStandbys())
        fail(QStringLiteral("the standbys do not catch up"));
    return direct;
}

// The nodes' addresses, the primary last.
QStringList nodesPrimaryLast(const testdb::OwnPgServers &own)
{
    QStringList nodes;
    for (qsizetype i = 1; i <= own.servers().size(); ++i)
        nodes.append(own.servers().at((own.primary() + i) % own.servers().size()).address());
    return nodes;
}

// What the register holds after the run, on the primary the cluster has then.
void countStored(testdb::OwnPgServers &own, const QString &database, const QStringList &paths, RegisterRun &r)
{
    if (!own.settle(60))
        fail(own.error());
    const testdb::PgServer primary = own.servers().at(own.primary());
    QHash<QString, int> stored;
    for (const QVariant &file : exec(primary, database, QStringLiteral("SELECT %1 FROM %2")
                                                           .arg(regschema::kSourceFile, regschema::kApplicationTable)))
        ++stored[file.toString()];
    for (const QString &path : paths) {
        const int n = stored.value(QFileInfo(path).fileName());
        r.missing += n == 0 ? 1 : 0;
        r.twice += n > 1 ? 1 : 0;
    }
    r.items = exec(primary, database, QStringLiteral("SELECT count(*) FROM %1").arg(regschema::kItemTable))
                  .value(0)
                  .toLongLong();
}

void noteReason(RegisterRun &r, const QString &reason)
{
    ++r.notDone;
    if (r.reasons.size() < 300)
        r.reasons += QStringLiteral(" [%1]").arg(reason.simplified().left(100));
}

// The register's RegisterFiles in this process, the primary lost once
// half the files are done.
RegisterRun registerInProcess(testdb::OwnPgServers &own, const QStringList &paths, const QString &database)
{
    RegisterRun r;
    DatabaseTarget target = newRegister(own, database);
    ObjectBroker broker;
    for (const QString &node : nodesPrimaryLast(own))
        broker.addServer(node);
    RVX3402DM dm;
    dm.RemoteServer()->setObjectBroker(&broker);
    dm.RemoteServer()->setUseBroker(true);
    dm.RemoteServer()->setConnectTimeout(2);
    target.viaBroker = true;
    dm.OpenDatabase(target);
    dm.LoadUser(QStringLiteral("bench"));
    const FailoverWaits waits(*dm.RemoteServer());

    QElapsedTimer t;
    t.start();
    HalfwayLoss loss(own, t, r);
    const QList<RVX3402DM::RegisterResult> results =
        dm.RegisterFiles(paths, [&](int done, int total, const QString &) {
            if (done >= total / 2)
                loss.halfway = true;
        });
    r.seconds = seconds(t);
    loss.finish();
    for (const RVX3402DM::RegisterResult &result : results)
        if (result.key <= 0)
            noteReason(r, result.reason);
    for (qsizetype i = results.size(); i < paths.size(); ++i)  // not tried: the batch stopped
        noteReason(r, QStringLiteral("not tried"));
    r.longestWait = waits.longest();
    countStored(own, database, paths, r);
    return r;
}

// `rvxtool register` as a process over the three nodes (--db with the
// node list), the primary lost once half its lines are out.
RegisterRun registerProcess(testdb::OwnPgServers &own, const QStringList &paths, const QString &database)
{
    RegisterRun r;
    const DatabaseTarget target = newRegister(own, database);
    const QString uri = QStringLiteral("postgresql://%1/%2?user=%3&password=%4")
                            .arg(nodesPrimaryLast(own).join(QLatin1Char(',')), database, target.user, target.password);
    QProcess rvxtool;
    QElapsedTimer t;
    t.start();
    rvxtool.start(QStringLiteral(RVXTOOL_EXE), QStringList{QStringLiteral("register"), QStringLiteral("--db"), uri} + paths);
    if (!rvxtool.waitForStarted())
        fail(QStringLiteral("rvxtool does not start"));
    HalfwayLoss loss(own, t, r);
    QByteArray out;
    qsizetype lines = 0;
    double lastLine = 0;
    while (rvxtool.state() == QProcess::Running || rvxtool.bytesAvailable() > 0) {
        rvxtool.waitForReadyRead(20);
        out += rvxtool.readAllStandardOutput();
        if (const qsizetype now = out.count('\n'); now > lines) {
            if (loss.halfway)
                r.longestWait = std::max(r.longestWait, seconds(t) - lastLine);
            lines = now;
            lastLine = seconds(t);
            if (lines >= paths.size() / 2)
                loss.halfway = true;
        }
    }
    rvxtool.waitForFinished(-1);
    r.seconds = seconds(t);
    loss.finish();
    out += rvxtool.readAllStandardOutput();
    r.exitCode = rvxtool.exitStatus() == QProcess::NormalExit ? rvxtool.exitCode() : -1;
    const QStringList said = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : said)
        if (!line.contains(QStringLiteral(": registered ")))
            noteReason(r, line);
    for (qsizetype i = said.size(); i < paths.size(); ++i)
        noteReason(r, QStringLiteral("not tried"));
    if (r.notDone > 0)
        r.reasons += QStringLiteral(" stderr: ") + QString::fromUtf8(rvxtool.readAllStandardError()).left(200);
    countStored(own, database, paths, r);
    return r;
}

// Brings the lost node back as a standby once the monitor has its new primary.
void rejoin(testdb::OwnPgServers &own, int lost)
{
    if (!own.settle(60) || !own.rejoin(lost) || !own.settle(60))
        fail(own.error());
}

void printRegisterRuns(const char *name, const QList<RegisterRun> &runs)
{
    QList<double> totals;
    int notDone = 0, missing = 0, twice = 0;
    for (const RegisterRun &r : runs) {
        std::printf("%-34s files=%lld  %.1f s (primary lost at %.1f s)  longest_wait=%.2f s  exit=%d  "
                    "not_done=%d  missing=%d  twice=%d  items=%lld%s\n",
                    name, qlonglong(g_files), r.seconds, r.killedAt, r.longestWait, r.exitCode, r.notDone, r.missing,
                    r.twice, r.items, qPrintable(r.reasons));
        totals.append(r.seconds);
        notDone += r.notDone;
        missing += r.missing;
        twice += r.twice;
    }
    printSpread(name, totals);
    std::printf("%-34s over %lld runs: not_done=%d  missing=%d  twice=%d\n", name, qlonglong(runs.size()), notDone,
                missing, twice);
    std::fflush(stdout);
}

void registerAcrossFailover()
{
    QTemporaryDir folder;
    const QStringList paths = writeFiles(QDir(folder.path()));
    auto own = startCluster(RVX_PG_AUTOFAILOVER_SCRIPT);
    QList<RegisterRun> inProcess, process;
    for (int run = 0; run < g_runs; ++run) {
        inProcess.append(registerInProcess(*own, paths, QStringLiteral("register_dm_%1").arg(run)));
        rejoin(*own, inProcess.last().lost);
        process.append(registerProcess(*own, paths, QStringLiteral("register_tool_%1").arg(run)));
        rejoin(*own, process.last().lost);
    }
    printRegisterRuns("register/RegisterFiles", inProcess);
    printRegisterRuns("register/rvxtool register", process);
}


} // namespace

int main(int argc, char **argv)
{
    benchdb::takeOption(argc, argv, "--runs", g_runs);
    benchdb::takeOption(argc, argv, "--failovers", g_failovers);
    benchdb::takeOption(argc, argv, "--files", g_files);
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
