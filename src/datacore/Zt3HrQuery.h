// The client query: a client dataset with an SQL text that it sends to its
// provider before every open, parameters taken from the markers of that
// text (a colon and a name), master/detail bookkeeping among queries with
// ApplyAll and CancelAll over a query and its details, a back reference to
// the remote core whose dataset it is, and the user's rights checked before
// insert, edit, delete and post.
//
// The SQL text goes to the provider as the data request
// {4096, 4097, whole text} (lines joined by CR LF, also after the last);
// the open that follows runs it. When the query belongs to a core and its
// text was changed behind the core's back, the open first takes over the
// core's remote server, provider name, packet size and SQL. Values reach
// the database only as bound parameters or as literals the query-by-form
// builder quoted.
//
// Rights (only with a user component): a refusal raises EUserRole before
// the dataset's own Before event. Delete needs the delete right, edit the
// modify right, insert the add or the query right (the query template is
// an insert). A post needs the add right for an insert, the modify right
// for an edit, one of the two in any case, and is refused outright while
// the owner core is in query mode and the user has the query right. A post
// that passes clears every field whose text is empty to null (after the
// BeforePost event).
//
// Ownership: the query owns its SQL list; master, details, user and owner
// core are references, cleared when the other side goes away. GUI thread
// only.
#pragma once

#include "datacore/Zt3USER.h"
#include "platform/StringList.h"
#include "data/BrokerClient.h"
#include "data/ClientDataSet.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class TZrCore;

class TZrQuery : public ClientDataSet, public BrokerClient {
    Q_OBJECT
    Q_PROPERTY(QStringList SQL READ sqlLines WRITE setSQL)
    Q_PROPERTY(TZrQuery *Master READ Master WRITE setMaster)
    Q_PROPERTY(TCustomUSER *USERMan READ USERMan WRITE setUSERMan)
    Q_PROPERTY(TNotifyEvent OnApplyAllBefore READ OnApplyAllBefore WRITE setOnApplyAllBefore)
    Q_PROPERTY(TNotifyEvent OnApplyAllAfter READ OnApplyAllAfter WRITE setOnApplyAllAfter)
    Q_PROPERTY(TNotifyEvent OnCancelAllBefore READ OnCancelAllBefore WRITE setOnCancelAllBefore)
    Q_PROPERTY(TNotifyEvent OnCancelAllAfter READ OnCancelAllAfter WRITE setOnCancelAllAfter)
public:
    explicit TZrQuery(Component *owner = nullptr);
    ~TZrQuery() override;

    // The server set-up: an open query closes.
    void RepointAtBroker(ObjectBroker *broker) override;

    // The SQL text. Any change closes the query and, at run time, parses
    // the text into a fresh parameter list (all without value); in design
    // mode parameters that keep their names keep their values. While the
    // query is being loaded nothing happens (the parameters come with it).
    StringList *SQL() const { return m_sql; }
    QStringList sqlLines() const { return m_sql->strings(); }
    // Nothing when the whole text is the same; otherwise the query closes
    // and the lines are replaced at once (the change handling runs once).
    void setSQL(const QStringList &lines);

    // Master of a detail query, or none (free-notified).
    TZrQuery *Master() const { return m_master; }
    void setMaster(TZrQuery *master);
    // Queries whose Master is this one, in order of assignment, no duplicates.
    const QList<TZrQuery *> &Details() const { return m_details; }
    void AddDetail(TZrQuery *query);
    void RemoveDetail(TZrQuery *query);

    // The user whose rights are checked (free-notified); none: no checks.
    TCustomUSER *USERMan() const { return m_user; }
    void setUSERMan(TCustomUSER *user);

    // The core whose dataset this query currently is, or none.
    TZrCore *OwnerCore() const;
    void setOwnerCore(TZrCore *core);

    // Events around ApplyAll and CancelAll (Sender = the query).
    const TNotifyEvent &OnApplyAllBefore() const { return m_onApplyAllBefore; }
    void setOnApplyAllBefore(TNotifyEvent handler) { m_onApplyAllBefore = std::move(handler); }
    const TNotifyEvent &OnApplyAllAfter() const { return m_onApplyAllAfter; }
    void setOnApplyAllAfter(TNotifyEvent handler) { m_onApplyAllAfter = std::move(handler); }
    const TNotifyEvent &OnCancelAllBefore() const { return m_onCancelAllBefore; }
    void setOnCancelAllBefore(TNotifyEvent handler) { m_onCancelAllBefore = std::move(handler); }
    const TNotifyEvent &OnCancelAllAfter() const { return m_onCancelAllAfter; }
    void setOnCancelAllAfter(TNotifyEvent handler) { m_onCancelAllAfter = std::move(handler); }

    // Applies the updates of every detail (in order), then its own, each
    // with MaxErrors; the error counts are not looked at.
    virtual void ApplyAll(int MaxErrors);
    // Cancels the updates of every detail (in order), then its own.
    virtual void CancelAll();

    // Sends the SQL text to the provider (taking over the owner core's
    // settings first when the texts differ). Errors propagate; the open
    // ignores them and reports its own.
    void SendSQL();

    // Walks `text` once and returns it with every parameter marker (a colon
    // and a name) replaced by "?"; each name not yet in `params` (when
    // given) is added with unknown data and parameter type. Outside a
    // literal "::" stands for one colon and starts no marker; a name runs to
    // the first blank, ",", ";", ")", CR or LF outside a literal, or to the
    // end; a name that begins with a quote loses the single quotes, then
    // the double quotes, at its two ends. A literal opened by a single or a
    // double quote ends only at the same quote character, so a quote of the
    // other kind inside it (as a value may hold) changes nothing.
    static QString ParseParams(Params *params, const QString &text);

protected:
    void Notification(Component *component, Operation operation) override;
    void DoBeforeDelete() override;
    void DoBeforeEdit() override;
    void DoBeforeInsert() override;
    void DoBeforePost() override;
    void PrepareOpen() override;

private:
    void sqlChanged();
    TUserRights rights() const;

    StringList *m_sql = nullptr;  // owned
    QList<TZrQuery *> m_details;
    TZrQuery *m_master = nullptr;
    TCustomUSER *m_user = nullptr;
    // The two as components, taken while they were whole: Notification
    // compares with them without casting one that is mid-destruction.
    Component *m_masterComponent = nullptr;
    Component *m_userComponent = nullptr;
    QPointer<TZrCore> m_ownerCore;
    TNotifyEvent m_onApplyAllBefore, m_onApplyAllAfter, m_onCancelAllBefore, m_onCancelAllAfter;
};
