// PostgreSQL servers of one test's own, for tests that stop or kill them:
// started by scripts/pg-servers.sh (independent servers),
// scripts/pg-cluster.sh (one cluster: a primary and synchronous hot
// standbys, promoted by the test) or scripts/pg-autofailover.sh (the same
// under pg_auto_failover, whose monitor promotes a standby by itself),
// watched by the test process, so a time-out leaves nothing behind, and
// stopped with the object.
#pragma once

#include "TestDatabases.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

namespace testdb {

class OwnPgServers {
public:
    // `script` is the path of one of the scripts. Check ok() (and error()) after.
    OwnPgServers(const QString &script, int count);
    ~OwnPgServers();
    OwnPgServers(const OwnPgServers &) = delete;
    OwnPgServers &operator=(const OwnPgServers &) = delete;

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    const QList<PgServer> &servers() const { return m_servers; }

    // Sends `signal` to the postmaster of server `index` and waits until
    // none of its processes is left (SIGKILL: killed; SIGINT: the fast
    // shutdown, which ends the sessions). False when it does not end.
    bool stop(int index, int signal);
    // Hangs server `index`: SIGSTOP to its postmaster, then to every other
    // process of it (it answers nothing, its connections stay up). The
    // frozen processes are killed when the object goes.
    bool freeze(int index);
    // Starts server `index` again on the same address and data (pg-servers.sh).
    bool restart(int index);
    // Cluster (pg-cluster.sh): the primary's index; promoting standby
    // `index` (-1: the running one with the most of the log) makes it the
    // primary and re-points the other running nodes.
    int primary() const { return m_primary; }
    bool promote(int index = -1);
    // Cluster: waits until every running standby replayed what the primary
    // wrote (a commit waits for one standby only). False when they do not.
    bool waitForStandbys();

    // pg_auto_failover (pg-autofailover.sh): loses node `index` as a
    // machine is lost (its keeper and its server killed at once, so
    // nothing restarts it); the monitor fails over by itself.
    bool lose(int index);
    // Starts node `index`'s keeper again: it rejoins as a standby.
    bool rejoin(int index);
    // Waits up to `seconds` until the monitor holds a running node for the
    // primary and the other running nodes for its standbys; primary() and
    // servers() (the postmaster pids) then tell the cluster as it is.
    bool settle(int seconds = 30);

private:
    bool run(const QStringList &arguments);
    void readPrimary();

    QString m_script;
    QTemporaryDir m_dir;
    QString m_file;
    QList<PgServer> m_servers;
    QString m_error;
    int m_primary = 0;
    QList<qint64> m_frozen;
};

// A COMMIT whose answer is lost, made reproducible on a cluster's primary
// `primary`: from holdCommitAnswers() on, the primary acknowledges a commit
// only after a standby that never answers (its standbys stop counting as
// synchronous) while the log still streams to them; heldCommitStreamed()
// blocks, on any thread, until a commit waits so and `standbys` standbys
// hold its log, the moment to lose the primary. Each is false when that did
// not come about within 10 s.
bool holdCommitAnswers(const DatabaseInfo &primary, int standbys = 2);
bool heldCommitStreamed(const DatabaseInfo &primary, int standbys = 2);

} // namespace testdb
