// One open database of the application server: the Qt SQL connection that
// the providers run their SQL on, and its transaction. The connection
// component (Connection) opens it; the providers (SqlProvider) and the
// transaction interface of the server object work on it.
//
// A client dataset that applies its changes while a transaction is open
// keeps the accepted changes until transactionEnded() tells it how the
// transaction ended. GUI thread only.
#pragma once

#include "data/ServerTransaction.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>

class AnswerWatch;

class ServerDatabase : public ServerTransaction {
    Q_OBJECT
public:
    // Takes over the Qt connection `connectionName`, which must already be
    // added and open; the destructor closes and removes it. `busyTimeout`:
    // the milliseconds SQLite was told to wait for a lock (for the message).
    explicit ServerDatabase(const QString &connectionName, int busyTimeout = 30000, QObject *parent = nullptr);
    ~ServerDatabase() override;
    ServerDatabase(const ServerDatabase &) = delete;
    ServerDatabase &operator=(const ServerDatabase &) = delete;

    QString connectionName() const { return m_connectionName; }
    QSqlDatabase database() const;
    QString driverName() const;  // "QSQLITE" or "QPSQL"

    // Each raises EDatabaseError when the database refuses; starting while
    // a transaction is open and ending one that is not open are errors too.
    // On SQLite a transaction takes the write lock at its start (BEGIN
    // IMMEDIATE): a save waits for another writer there, before it wrote
    // anything, and EDatabaseBusy says so when the wait ran out.
    void startTransaction();
    // On PostgreSQL with a commit lookup set, the transaction's mark (id,
    // end of its log, timeline) is taken before COMMIT; when the link is
    // lost before its answer came, the lookup tells whether the transaction
    // committed. Committed: the commit
    // succeeded (the link still counts as lost, for the next work to
    // replace it). Not committed: as any lost commit. No answer from the
    // lookup: EDatabaseError CommitOutcomeUnknown, the changes kept.
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }
    // PostgreSQL: an apply inside the transaction leaves its savepoint
    // standing when it succeeded (a RELEASE is a round trip of its own);
    // the next apply releases it in the same exchange that takes its own,
    // and the transaction's end drops it.
    bool applySavepointHeld() const { return m_applySavepointHeld; }
    void setApplySavepointHeld(bool held) { m_applySavepointHeld = held; }

    // A statement found the connection gone (the server stopped or the
    // link broke): an open transaction is over (rolled back by the server),
    // transactionEnded(false) fires, and the caller raises its error.
    void connectionLost();
    // Whether connectionLost() was called, and whether a transaction was
    // open at that moment (the rest of its work must not run elsewhere).
    bool isLost() const { return m_lost; }
    // The link was asked for the read-write node of a cluster's list: a
    // refusal as read-only (25006) then means the node is no longer the
    // primary, and the link counts as lost (the next work finds the new one).
    bool wantsPrimary() const { return m_wantsPrimary; }
    void setWantsPrimary(bool on) { m_wantsPrimary = on; }
    bool lostInTransaction() const { return m_lostInTransaction; }
    // The database rolled back the open transaction on its own (SQLite
    // does at some errors): the same, but the connection lives on.
    void transactionLost();

    // Where a transaction stood just before its COMMIT: its id (txid_current),
    // the end of its log so far and the timeline (of the node it ran on).
    struct CommitMark {
        qint64 xid = 0;
        QString lsn;
        QString timeline;
    };
    // Whether the transaction of `mark` committed, asked of the cluster's
    // primary; raises when none answers in time or the answer cannot be
    // trusted.
    using CommitLookup = std::function<bool(const CommitMark &mark)>;
    void setCommitLookup(CommitLookup lookup) { m_commitLookup = std::move(lookup); }
    // Runs just before COMMIT is sent, after the transaction's id is known:
    // where a test stops the server at that moment.
    void setBeforeCommit(std::function<void()> hook) { m_beforeCommit = std::move(hook); }

    // PostgreSQL over TCP: a statement (the COMMIT too) that waits `ms`
    // without a byte from the server is given up, its link shut down, so it
    // fails as on a lost connection (AnswerWatch). 0: waits for ever.
    void setAnswerDeadline(int ms);
    // The last deadline set ran out on this link.
    bool answerDeadlinePassed() const;

private:
    void endTransaction(bool committed);

    QString m_connectionName;
    int m_busyTimeout = 30000;
    bool m_inTransaction = false;
    bool m_applySavepointHeld = false;
    bool m_lost = false;
    bool m_wantsPrimary = false;
    bool m_lostInTransaction = false;
    CommitLookup m_commitLookup;
    std::function<void()> m_beforeCommit;
    std::unique_ptr<AnswerWatch> m_answerWatch;
    int m_answerDeadline = 0;
};
