// The remote core: the data core that forms use. Its dataset is a client
// query (its own InternalDataSet "DataSet", or one assigned to DataSet)
// served by a provider of an application server (RemoteServer,
// ProviderName, PacketRecords, 5 by default). The core's SQL, server
// settings and user go to the current query; saving applies the query's
// change log, the transaction steps go to the server's IDataBase when it
// offers one (none: they do nothing), and every record the server refuses
// shows one error box (HandleReconcileError, by ShowRefusal) before the
// apply fails with "資料異動失敗!!! (<core name>)" (EApplyFailed, which hands
// the refusals to the caller), leaving the refused changes in the log.
//
// Ownership: the core owns its InternalDataSet; an assigned query and the
// remote server are references, cleared when they are destroyed (the
// internal query is current again). GUI thread only.
#pragma once

#include "datacore/Zt3Core.h"
#include "datacore/Zt3HrQuery.h"
#include "data/BrokerClient.h"
#include "data/DataErrors.h"
#include "data/IDataBase.h"
#include "data/ProviderServer.h"

#include <QList>

// One record the server refused while a core applied its updates: the
// reconcile code, the text of the core's box about it and the kind of
// update (an insert refused as a duplicate: 9729, ukInsert).
struct TRefusal {
    quint16 code = 0;
    QString text;
    UpdateKind kind = ukModify;
};

// A core's apply failed ("資料異動失敗!!! (<core name>)"): it carries the
// records the server refused, in the order they were refused, so that the
// caller decides by their codes and reads their texts without the boxes.
class EApplyFailed : public EDatabaseError {
public:
    EApplyFailed(QString message, QList<TRefusal> refusals)
        : EDatabaseError(std::move(message)), m_refusals(std::move(refusals))
    {
    }
    const char *className() const noexcept override { return "EApplyFailed"; }
    const QList<TRefusal> &refusals() const noexcept { return m_refusals; }

private:
    QList<TRefusal> m_refusals;
};

class TZrCore : public TZCustomCore, public BrokerClient {
    Q_OBJECT
    Q_PROPERTY(TZrQuery *DataSet READ dataSet WRITE setDataSet)
    Q_PROPERTY(ProviderServer *RemoteServer READ RemoteServer WRITE setRemoteServer)
    Q_PROPERTY(int PacketRecords READ PacketRecords WRITE setPacketRecords)
    Q_PROPERTY(QString ProviderName READ ProviderName WRITE setProviderName)
    Q_PROPERTY(QStringList SQL READ sqlLines WRITE setSQL)
    Q_PROPERTY(TZCustomCore *Master READ Master WRITE setMaster)
    Q_PROPERTY(QString MasterFields READ MasterFields WRITE setMasterFields)
    Q_PROPERTY(QString LinkFields READ LinkFields WRITE setLinkFields)
    Q_PROPERTY(DataSource *DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(bool Active READ Active WRITE setActive)
    Q_PROPERTY(ClientDataSet::ReconcileErrorEvent OnReconcileError READ OnReconcileError WRITE setOnReconcileError)

public:
    explicit TZrCore(Component *owner = nullptr);
    ~TZrCore() override;

    // Owned, component name "DataSet"; current while no other is assigned.
    TZrQuery *InternalDataSet() const { return m_internal.object; }
    // The current query. Assigning one (none: the internal one) gives it the
    // core's SQL, remote server, provider name, packet size and user, makes
    // this core its owner and binds it to the core's data source; it stays
    // open or closed as it was, and keeps its own reconcile handler.
    TZrQuery *dataSet() const { return m_query.object; }
    void setDataSet(TZrQuery *query);

    // The connection to the application server (free-notified), and the
    // provider name and packet size; each change goes to the current query.
    ProviderServer *RemoteServer() const { return m_remoteServer.object; }
    void setRemoteServer(ProviderServer *server);
    const QString &ProviderName() const { return m_providerName; }
    void setProviderName(const QString &name);
    int PacketRecords() const { return m_packetRecords; }
    void setPacketRecords(int count);

    QStringList sqlLines() const { return SQL()->strings(); }

    // Reads the current query's reconcile handler. Writing any value
    // installs HandleReconcileError on the current query instead.
    ClientDataSet::ReconcileErrorEvent OnReconcileError() const;
    void setOnReconcileError(const ClientDataSet::ReconcileErrorEvent &handler);

    // Updates were applied and not yet followed by SaveDone, CancelChanges
    // or an ApplyChanges without changes.
    bool UpdatesApplied() const { return m_updatesApplied; }

    // The server's transaction interface: a TZMIDASConnection's, else a
    // TZRemoteServer's; none for any other connection, or when not offered
    // (ProviderServer::GetDataBase, which only those two override).
    IDataBase *GetDataBase() const;

    // The server set-up: an active core closes (its dataset closes).
    void RepointAtBroker(ObjectBroker *broker) override;

    // One error box per refused record (code 1: changed by another user,
    // 9729 / 9996: duplicate key on insert / update, else the server's
    // message and code), shown by ShowRefusal; the proposed action is left
    // as it is. The refusal goes onto the EApplyFailed of the apply that
    // met it. A core of a form may decide the action too (after this has
    // shown the box).
    virtual void HandleReconcileError(ClientDataSet *dataSet, EReconcileError &error, UpdateKind kind,
                                      ReconcileAction &action);
    // Shows a refusal's box (an error box with OK). A core whose caller
    // undoes the refused changes first may hold the box back and show it
    // once the screen no longer holds them.
    virtual void ShowRefusal(const QString &text);

    void SQLChanged() override;
    bool HasChanges() override;
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    void ApplyChanges() override;
    void CancelChanges() override;
    void SaveDone() override;
    // The core's TransactSave, then SaveDone of every detail.
    void TransactSave() override;

protected:
    void Notification(Component *component, Operation operation) override;

private:
    // A reference cleared by Notification. The component is kept as taken
    // while it was whole: a notified one is mid-destruction and must not
    // be cast.
    template <class T>
    struct Ref {
        T *object = nullptr;
        Component *component = nullptr;
        void set(T *o)
        {
            object = o;
            component = o;
        }
        bool is(const Component *c) const { return c && c == component; }
    };

    void installReconcileHandler(TZrQuery *query);

    Ref<TZrQuery> m_internal;  // owned
    Ref<TZrQuery> m_query;
    Ref<ProviderServer> m_remoteServer;
    QString m_providerName;
    int m_packetRecords = 5;
    bool m_updatesApplied = false;
    QList<TRefusal> m_refusals;  // of the apply under way
};
