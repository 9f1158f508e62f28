// The client dataset: the records of a provider's cursor in memory, a log
// of the changes made to them, and the apply that sends the log to the
// provider as a delta.
//
// Records come packet by packet (PacketRecords, -1 = all at open) from ONE
// open cursor: moving past the last fetched record fetches the next packet
// (FetchOnDemand), GetNextPacket fetches one on request, and the statement
// never runs again until the dataset is closed and opened anew.
//
// The rows are kept compactly (RowStore: a tag byte and four or eight
// bytes a value, texts in blocks the rows share), with an index of the rows
// in record order once records were inserted, deleted or filtered. The
// change log keeps, per changed record, the kind of change and the
// original values; the current values are the row itself.
//
// ApplyUpdates sends the log in the order the records were first changed.
// Accepted changes leave the log and their rows take what the database
// holds (a key it assigned included). When the provider applied them inside
// a transaction that is still open on the server database, they leave the
// log only when that transaction commits; when it rolls back (or the
// database goes away) every record and the log are again as before the
// apply. Each refused record fires OnReconcileError once.
//
// The provider: the one given with setProvider (a local provider, tests),
// else RemoteServer's provider of ProviderName, asked anew for every open,
// apply and data request. GUI thread only.
#pragma once

#include "data/DataSet.h"
#include "data/Params.h"
#include "data/Provider.h"
#include "data/ProviderServer.h"
#include "data/RowStore.h"

#include <QHash>
#include <QMetaObject>
#include <QPointer>

#include <memory>
#include <vector>

class ServerTransaction;

class ClientDataSet : public DataSet {
    Q_OBJECT
    Q_PROPERTY(QString ProviderName READ ProviderName WRITE setProviderName)
    Q_PROPERTY(int PacketRecords READ PacketRecords WRITE setPacketRecords)
    Q_PROPERTY(bool FetchOnDemand READ FetchOnDemand WRITE setFetchOnDemand)
    Q_PROPERTY(QString CommandText READ CommandText WRITE setCommandText)
public:
    using ReconcileErrorEvent =
        std::function<void(ClientDataSet *, EReconcileError &, UpdateKind, ReconcileAction &)>;

    explicit ClientDataSet(Component *owner = nullptr);
    ~ClientDataSet() override;

    // The remote server whose provider serves this dataset (free-notified).
    ProviderServer *RemoteServer() const { return m_remoteServer; }
    void setRemoteServer(ProviderServer *server);
    const QString &ProviderName() const { return m_providerName; }
    void setProviderName(const QString &name) { m_providerName = name; }
    // A provider given directly; it takes precedence over RemoteServer and
    // ProviderName. The caller keeps it alive while the dataset uses it (a
    // provider that is a QObject is let go of when it is destroyed).
    void setProvider(Provider *provider);

    // The statement for the cursor; empty (the default): the one the last
    // data request named.
    const QString &CommandText() const { return m_commandText; }
    void setCommandText(const QString &text) { m_commandText = text; }
    Params &params() { return m_params; }
    const Params &params() const { return m_params; }

    int PacketRecords() const { return m_packetRecords; }
    void setPacketRecords(int count) { m_packetRecords = count; }
    bool FetchOnDemand() const { return m_fetchOnDemand; }
    void setFetchOnDemand(bool on) { m_fetchOnDemand = on; }
    // Fetches the next packet now; returns the records it added.
    int GetNextPacket();
    // The cursor has delivered everything (or the dataset is closed).
    bool AllFetched() const { return !m_cursor; }

    // A nested dataset is the records of a dataset field of another
    // dataset; this system has none, so it is always nullptr.
    Field *DataSetField() const { return nullptr; }

    // Sends a data request to the provider and returns its answer.
    QVariant DataRequest(const QVariant &data);

    // Records in the change log (those waiting for a transaction included).
    int ChangeCount() const { return int(m_log.size() + m_pending.size()); }
    // Sends the log; returns the number of records the provider refused.
    // maxErrors -1: no limit; otherwise the apply keeps nothing once more
    // than maxErrors were refused.
    int ApplyUpdates(int maxErrors);
    // Cancels the current edit and empties the log: every record is again
    // as fetched (changes waiting for a transaction included).
    void CancelUpdates();

    // A requery that may fail (query by form on a server that may be
    // gone): KeepForReopen() before the statement changes; the close that
    // follows keeps the rows, the change log and the cursor instead of
    // dropping them (not while changes wait for a transaction). After a
    // failed open ReopenKept() puts the dataset back as it was, open on the
    // record that was current, without asking the provider; false when
    // nothing was kept. The next open that succeeds lets them go.
    void KeepForReopen();
    bool ReopenKept();

    // Fired once for each refused record. Action comes in as raSkip.
    ReconcileErrorEvent OnReconcileError;

protected:
    // Opens through the provider. When the server turns out to be gone (a
    // link found lost outside a transaction), once more on a new link: the
    // next open after a server stopped works on another.
    void OpenCursor() override;
    // What the dataset tells its provider before each open (a subclass
    // that sends its statement as a data request does it here); nothing by
    // default. Runs again before the second try on a new link.
    virtual void PrepareOpen() {}
    void InternalOpen() override;
    void InternalClose() override;
    int InternalRecordCount() const override { return viewSize(); }
    bool FetchMore() override;
    QVariant RecordValue(int index, int column) const override;
    void InternalPost(bool inserting, int index, const QVariantList &values) override;
    void InternalDelete(int index) override;
    bool InternalCanModify() const override;
    QVariant InternalOldValue(int index, int column) const override;
    void FilterChanged() override;

private:
    // The provider to use now; EDatabaseError when there is none.
    Provider *AppProvider();

    enum RowState : quint8 { rsLive, rsDeleted, rsGone };
    struct LogEntry {
        UpdateKind kind = ukModify;
        qint64 seq = 0;
        QVariantList original;  // ukModify, ukDelete
    };
    // An accepted change that waits for the end of a transaction.
    struct Pending {
        qint32 row;
        LogEntry entry;
        QVariantList valuesBefore;
        RowState stateBefore;
    };
    struct Refused {
        qint32 row;
        UpdateKind kind;
        quint16 code;
        QString message;
        QVariantList current;
    };

    int fetchPacket(qsizetype count);
    void addRows(qsizetype firstRow);
    qsizetype rowCount() const { return m_rows.rowCount(); }
    QVariantList rowValues(qint32 row) const { return m_rows.values(row); }
    // The row's values, sharing those that are unchanged with `original`.
    QVariantList changedValues(qint32 row, const QVariantList &original) const;
    void setRowValues(qint32 row, const QVariantList &values) { m_rows.setValues(row, values); }
    bool rowAccepted(qint32 row);
    // While plain, the view is every row in fetch order and every row is
    // live: m_order, m_view and m_rowState stay empty then, so that a large
    // result that is only read costs nothing more than its rows.
    qint32 viewRow(int index) const { return m_plain ? qint32(index) : m_view.at(index); }
    int viewSize() const { return m_plain ? int(rowCount()) : int(m_view.size()); }
    RowState rowState(qint32 row) const { return m_plain ? rsLive : RowState(m_rowState[size_t(row)]); }
    void setRowState(qint32 row, RowState state);
    // Fills the lists for the rows before `rows`, which were plain.
    void leavePlain(qsizetype rows);
    void revert(qint32 row, const LogEntry &entry);
    void rebuildView(qint32 keepRow);
    qint32 currentRow() const;
    void watchTransaction(ServerTransaction *transaction);
    void transactionEnded(bool committed);
    void dropPending();
    void describe();

    // What a close kept for ReopenKept.
    struct Kept {
        std::unique_ptr<ProviderCursor> cursor;
        ResultDescription description;
        RowStore rows;
        QList<qint32> order;
        QList<qint32> view;
        std::vector<quint8> rowState;
        bool plain = true;
        QHash<qint32, LogEntry> log;
        int recNo = 0;
    };
    bool m_keepOnClose = false;
    int m_keptRecNo = 0;
    bool m_reopening = false;
    std::unique_ptr<Kept> m_kept;

    QPointer<ProviderServer> m_remoteServer;
    QString m_providerName;
    Provider *m_provider = nullptr;
    QPointer<QObject> m_providerObject;  // set when the provider is a QObject
    bool m_providerIsObject = false;
    QString m_commandText;
    Params m_params;
    int m_packetRecords = -1;
    bool m_fetchOnDemand = true;

    std::unique_ptr<ProviderCursor> m_cursor;
    ResultDescription m_description;
    int m_columns = 0;
    RowStore m_rows;                // every row fetched or inserted
    QList<qint32> m_order;          // every row in record order
    QList<qint32> m_view;           // the rows the cursor reaches
    std::vector<quint8> m_rowState; // RowState of every row
    bool m_plain = true;
    QHash<qint32, LogEntry> m_log;
    qint64 m_nextSeq = 0;
    std::vector<Pending> m_pending;
    QPointer<ServerTransaction> m_pendingDatabase;
    QMetaObject::Connection m_pendingEnded;
    QMetaObject::Connection m_pendingGone;
};
