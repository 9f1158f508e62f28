#include "OwnPgServers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

#include <atomic>
#include <csignal>

namespace testdb {

namespace {

// Every process of a server works in its data folder; the server is gone
// once none is left (a zombie has no folder any more).
QList<qint64> processesOf(const QString &dataDir)
{
    QList<qint64> found;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids)
        if (QFileInfo(QStringLiteral("/proc/%1/cwd").arg(pid)).symLinkTarget() == dataDir)
            found.append(pid.toLongLong());
    return found;
}

bool processesLeft(const QString &dataDir)
{
    return !processesOf(dataDir).isEmpty();
}

} // namespace

OwnPgServers::OwnPgServers(const QString &script, int count) : m_script(script)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    m_file = m_dir.filePath(QStringLiteral("servers.txt"));
    if (run({QStringLiteral("start"), m_file, QString::number(count),
             QString::number(QCoreApplication::applicationPid())}))
        m_servers = readServersFile(m_file);
    // Checked only after a successful run, so the script's own message is not overwritten.
    if (ok() && m_servers.size() != count)
        m_error = QStringLiteral("%1 servers started, %2 asked").arg(m_servers.size()).arg(count);
}

OwnPgServers::~OwnPgServers()
{
    for (const qint64 pid : std::as_const(m_frozen))
        ::kill(pid_t(pid), SIGKILL);  // also when stopped
    if (!m_servers.isEmpty())
        run({QStringLiteral("stop"), m_file});
}

bool OwnPgServers::stop(int index, int signal)
{
    const PgServer &server = m_servers.at(index);
    if (::kill(pid_t(server.pid), signal) != 0)
        return false;
    const QDeadlineTimer deadline(20000);
    // kill() only delivers the signal, and children can outlive the postmaster, so the data folder
    // is watched instead of the one pid.
    while (processesLeft(server.dataDir)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

bool OwnPgServers::freeze(int index)
{
    const PgServer &server = m_servers.at(index);
    // The postmaster first: it starts no process after that.
    if (::kill(pid_t(server.pid), SIGSTOP) != 0)
        return false;
    m_frozen.append(server.pid);
    for (const qint64 pid : processesOf(server.dataDir))
        if (pid != server.pid && ::kill(pid_t(pid), SIGSTOP) == 0)
            m_frozen.append(pid);
    return true;
}

bool OwnPgServers::restart(int index)
{
    // The script counts servers from 1: index 0 is passed as "1".
    if (!run({QStringLiteral("restart"), m_file, QString::number(index + 1)}))
        return false;
    m_servers = readServersFile(m_file);
    return true;
}

bool OwnPgServers::promote(int index)
{
    QStringList arguments{QStringLiteral("promote"), m_file};
    if (index >= 0)
        arguments.append(QString::number(index + 1));
    if (!run(arguments))
        return false;
    readPrimary();
    return true;
}

bool OwnPgServers::lose(int index)
{
    return run({QStringLiteral("kill"), m_file, QString::number(index + 1)});
}

bool OwnPgServers::rejoin(int index)
{
    return run({QStringLiteral("rejoin"), m_file, QString::number(index + 1)});
}

bool OwnPgServers::settle(int seconds)
{
    if (!run({QStringLiteral("primary"), m_file, QString::number(seconds)}))
        return false;
    m_servers = readServersFile(m_file);
    readPrimary();
    return true;
}

void OwnPgServers::readPrimary()
{
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("primary="))
            m_primary = line.mid(8).toInt() - 1;
}

bool OwnPgServers::waitForStandbys()
{
    const PgServer &primary = m_servers.at(m_primary);
    const QString name = QStringLiteral("rvx-standbys-%1").arg(primary.port);
    int running = 0;
    for (const PgServer &server : std::as_const(m_servers))
        running += ::kill(pid_t(server.pid), 0) == 0 ? 1 : 0;
    bool caughtUp = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(primary.host);
        db.setPort(primary.port);
        db.setDatabaseName(QStringLiteral("postgres"));
        db.setUserName(primary.login.user);
        db.setPassword(primary.login.password);
        const QDeadlineTimer deadline(20000);
        while (!caughtUp && !deadline.hasExpired() && db.open()) {
            QSqlQuery q(db);
            caughtUp = q.exec(QStringLiteral("SELECT count(*) FROM pg_stat_replication "
                                             "WHERE replay_lsn >= pg_current_wal_lsn()"))
                       && q.next() && q.value(0).toInt() >= running - 1;
            if (!caughtUp)
                QThread::msleep(10);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return caughtUp;
}

bool OwnPgServers::run(const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"), QStringList{m_script} + arguments);
    const bool done = p.waitForFinished(120000);
    if (done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return true;
    m_error = QString::fromLocal8Bit(p.readAll());
    return false;
}

namespace {

// Runs `sql` on a connection of its own (any thread may): true when it ran,
// and a query answered true.
bool holds(const DatabaseInfo &info, const QString &sql)
{
    static std::atomic<int> made{0};
    const QString name = QStringLiteral("hold%1").arg(++made);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(info.host);
        db.setPort(info.port);
        db.setDatabaseName(info.databaseName);
        db.setUserName(info.user);
        db.setPassword(info.password);
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(sql) && (!q.isSelect() || (q.next() && q.value(0).toBool()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool comesTrue(const DatabaseInfo &info, const QString &sql)
{
    for (int i = 0; i < 1000; ++i) {
        if (holds(info, sql))
            return true;
        QThread::msleep(10);
    }
    return false;
}

} // namespace

bool holdCommitAnswers(const DatabaseInfo &primary, int standbys)
{
    return holds(primary, QStringLiteral("ALTER SYSTEM SET synchronous_standby_names = 'nobody'"))
           && holds(primary, QStringLiteral("SELECT pg_reload_conf()"))
           && comesTrue(primary, QStringLiteral("SELECT count(*) = %1 FROM pg_stat_replication "
                                                "WHERE sync_state = 'async'")
                                     .arg(standbys));
}

bool heldCommitStreamed(const DatabaseInfo &primary, int standbys)
{
    return comesTrue(primary, QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_stat_activity "
                                             "WHERE wait_event = 'SyncRep') AND (SELECT count(*) "
                                             "FROM pg_stat_replication WHERE flush_lsn >= "
                                             "pg_current_wal_flush_lsn()) = %1")
                                  .arg(standbys));
}

} // namespace testdb
