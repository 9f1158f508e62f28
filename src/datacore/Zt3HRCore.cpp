#include "datacore/Zt3HRCore.h"

#include "platform/Dialogs.h"
#include "resources/Messages.h"

#include <QPointer>

#include <utility>

TZrCore::TZrCore(Component *owner) : TZCustomCore(owner)
{
    m_packetRecords = 5;
    auto *internal = new TZrQuery(this);
    m_internal.set(internal);
    internal->setName(QStringLiteral("DataSet"));
    InternalDataSource()->setDataSet(internal);
    // Takes the same path as a later assignment, so the internal query gets the packet size set
    // above along with the core's other settings.
    setDataSet(internal);
    installReconcileHandler(internal);
}

TZrCore::~TZrCore()
{
    Destroying();
    // An assigned query can outlive the core, so its back reference is cleared here, but only if
    // it still points to this core: another core may have taken the query over since.
    if (TZrQuery *q = m_query.object; q && q != m_internal.object && q->OwnerCore() == this)
        q->setOwnerCore(nullptr);
    delete m_internal.object;  // Notification lets go of it
}

// --- settings ---------------------------------------------------------------------

void TZrCore::setDataSet(TZrQuery *query)
{
    // Null stands for the internal query. The result is null only when that one is gone too, and
    // then nothing changes.
    TZrQuery *next = query ? query : m_internal.object;
    if (!next || next == m_query.object)
        return;
    if (TZrQuery *previous = m_query.object) {
        // Only the core's current query has it as owner.
        if (previous->OwnerCore() == this)
            previous->setOwnerCore(nullptr);
        // The internal query stays registered while another one is current, because Notification
        // must still clear m_internal if it is destroyed.
        if (previous != m_internal.object)
            RemoveFreeNotification(previous);
    }
    m_query.set(next);
    setCoreDataSet(next);
    // Closes the query when its text differs from the core's; setSQL returns before the close when
    // both are the same.
    next->setSQL(SQL()->strings());
    FreeNotification(next);
    next->setRemoteServer(m_remoteServer.object);
    next->setProviderName(m_providerName);
    next->setPacketRecords(m_packetRecords);
    next->setUSERMan(USERMan());
    next->setOwnerCore(this);
    dataSource()->setDataSet(next);
}

void TZrCore::setRemoteServer(ProviderServer *server)
{
    if (server == m_remoteServer.object)
        return;
    if (m_remoteServer.object)
        RemoveFreeNotification(m_remoteServer.object);
    m_remoteServer.set(server);
    if (server)
        FreeNotification(server);
    if (TZrQuery *q = dataSet())
        q->setRemoteServer(server);
}

// With no current query the name is only stored; setDataSet passes it on to the next one.
void TZrCore::setProviderName(const QString &name)
{
    if (name == m_providerName)
        return;
    m_providerName = name;
    if (TZrQuery *q = dataSet())
        q->setProviderName(name);
}

void TZrCore::setPacketRecords(int count)
{
    if (count == m_packetRecords)
        return;
    m_packetRecords = count;
    if (TZrQuery *q = dataSet())
        q->setPacketRecords(count);
}

ClientDataSet::ReconcileErrorEvent TZrCore::OnReconcileError() const
{
    return dataSet() ? dataSet()->OnReconcileError : ClientDataSet::ReconcileErrorEvent();
}

void TZrCore::setOnReconcileError(const ClientDataSet::ReconcileErrorEvent &handler)
{
    Q_UNUSED(handler);  // the core's own handler is the one that reports refusals
    if (TZrQuery *q = dataSet())
        installReconcileHandler(q);
}

void TZrCore::installReconcileHandler(TZrQuery *query)
{
    // The query may outlive the core.
    query->OnReconcileError = [core = QPointer<TZrCore>(this)](ClientDataSet *ds, EReconcileError &error,
                                                               UpdateKind kind, ReconcileAction &action) {
        if (core)
            core->HandleReconcileError(ds, error, kind, action);
    };
}

IDataBase *TZrCore::GetDataBase() const
{
    return m_remoteServer.object ? m_remoteServer.object->GetDataBase() : nullptr;
}

void TZrCore::RepointAtBroker(ObjectBroker *broker)
{
    Q_UNUSED(broker);  // the core connects through its remote server
    if (Active())
        setActive(false);
}

void TZrCore::HandleReconcileError(ClientDataSet *dataSet, EReconcileError &error, UpdateKind kind,
                                   ReconcileAction &action)
{
    Q_UNUSED(dataSet);
    Q_UNUSED(action);  // the platform's proposal stands
    QString text;
    switch (error.errorCode()) {
    case ReconcileChangedByOther:
        text = msg(Msg::RefusedChangedByOther);
        break;
    case ReconcileDuplicateOnInsert:
        text = msg(Msg::RefusedDuplicateOnInsert);
        break;
    case ReconcileDuplicateOnUpdate:
        text = msg(Msg::RefusedDuplicateOnUpdate);
        break;
    default:
        text = msg(Msg::RefusedOther).arg(error.message(), QString::number(error.errorCode()));
        break;
    }
    m_refusals.append({error.errorCode(), text, kind});
    ShowRefusal(text);
}

void TZrCore::ShowRefusal(const QString &text)
{
    dialogs::show(dialogs::Kind::Error, text, dialogs::Ok);
}

// --- the core's hooks -------------------------------------------------------------------

void TZrCore::SQLChanged()
{
    TZrQuery *q = dataSet();
    if (!q)
        return;
    // Works on the list directly, not through TZrQuery::setSQL, whose comparison would skip an
    // equal text. Each change the list signals makes the query close and rebuild its parameters,
    // unless it is loading.
    q->SQL()->clear();
    q->SQL()->assign(SQL()->strings());
}

bool TZrCore::HasChanges()
{
    const TZrQuery *q = dataSet();
    // A record still being edited is not in the change log yet, so a count of 0 in an edit state
    // is still a change.
    return q && (q->ChangeCount() != 0 || isEditState(q->State()));
}

void TZrCore::StartTransaction()
{
    // A save is new work: a link lost since the last statement, or found
    // lost by the start itself, is replaced, and the save goes to a server
    // that answers. A connection that a failed reconnect left closed
    // connects again, so that the save has its transaction.
    ProviderServer *connection = m_remoteServer.object;
    if (connection)
        connection->prepareNewWork();
    IDataBase *db = GetDataBase();
    if (!db || db->InTransaction())
        return;
    try {
        db->StartTransaction();
    } catch (const EDatabaseError &) {
        if (!connection || !connection->linkLost())
            throw;
        connection->restoreLink();
        if ((db = GetDataBase()))
            db->StartTransaction();
    }
}

void TZrCore::Commit()
{
    if (IDataBase *db = GetDataBase(); db && db->InTransaction())
        db->Commit();
}

void TZrCore::Rollback()
{
    if (IDataBase *db = GetDataBase(); db && db->InTransaction())
        db->Rollback();
}

void TZrCore::ApplyChanges()
{
    if (!HasChanges()) {
        m_updatesApplied = false;
        return;
    }
    m_refusals.clear();
    if (dataSet()->ApplyUpdates(-1) > 0)
        throw EApplyFailed(msg(Msg::ApplyFailed).arg(name()), std::exchange(m_refusals, {}));
    m_refusals.clear();
    m_updatesApplied = true;
}

void TZrCore::CancelChanges()
{
    if (HasChanges())
        dataSet()->CancelUpdates();
    m_updatesApplied = false;
}

void TZrCore::SaveDone()
{
    m_updatesApplied = false;
}

void TZrCore::TransactSave()
{
    // If the base call throws, the loop below is skipped and the details get no SaveDone from
    // here.
    TZCustomCore::TransactSave();
    const QList<TZCustomCore *> details = Details();
    for (TZCustomCore *detail : details)
        detail->SaveDone();
}

void TZrCore::Notification(Component *component, Operation operation)
{
    if (operation == opRemove && component) {
        // The component is mid-destruction: let go of it without calling it.
        if (m_internal.is(component)) {
            const bool current = m_query.is(component);
            m_internal = {};
            if (current) {
                m_query = {};
                setCoreDataSet(nullptr);
            }
        } else if (m_query.is(component)) {
            // Must be cleared before setDataSet runs, which would otherwise treat the dying query
            // as the previous one and call into it.
            m_query = {};
            setCoreDataSet(nullptr);
            if (!isDestroying())
                setDataSet(nullptr);  // the internal query is current again
        }
        // Clears the reference by hand, since setRemoteServer would call RemoveFreeNotification
        // with the dying connection.
        if (m_remoteServer.is(component)) {
            m_remoteServer = {};
            if (TZrQuery *q = dataSet())
                q->setRemoteServer(nullptr);
        }
    }
    TZCustomCore::Notification(component, operation);
}
