#include "data/ClientDataSet.h"

#include "data/Field.h"
#include "data/ServerTransaction.h"
#include "resources/Messages.h"

#include <algorithm>
#include <numeric>

ClientDataSet::ClientDataSet(Component *owner) : DataSet(owner) {}

ClientDataSet::~ClientDataSet()
{
    Destroying();
    if (Active())
        Close();
    dropPending();
}

void ClientDataSet::setRemoteServer(ProviderServer *server)
{
    m_remoteServer = server;
}

void ClientDataSet::setProvider(Provider *provider)
{
    m_provider = provider;
    m_providerObject = dynamic_cast<QObject *>(provider);
    m_providerIsObject = m_providerObject != nullptr;
}

Provider *ClientDataSet::AppProvider()
{
    if (m_provider && m_providerIsObject && !m_providerObject)
        m_provider = nullptr;  // the provider object is gone
    if (m_provider)
        return m_provider;
    if (m_remoteServer)
        return m_remoteServer->provider(m_providerName);
    throw EDatabaseError(msg(Msg::NoProvider).arg(name()));
}

QVariant ClientDataSet::DataRequest(const QVariant &data)
{
    return AppProvider()->DataRequest(data);
}

void ClientDataSet::OpenCursor()
{
    if (m_reopening) {
        DataSet::OpenCursor();  // what was kept: no provider asked
        return;
    }
    PrepareOpen();
    try {
        DataSet::OpenCursor();
    } catch (const EDatabaseError &) {
        if (!m_remoteServer || !m_remoteServer->linkLost() || m_remoteServer->linkLostInTransaction())
            throw;
        InternalClose();
        PrepareOpen();  // on the provider of the new link
        DataSet::OpenCursor();
    }
}

void ClientDataSet::describe()
{
    m_columns = int(m_description.columns.size());
    FieldDefs &defs = fieldDefs();
    defs.Clear();
    for (const ColumnInfo &column : std::as_const(m_description.columns)) {
        FieldDef &def = defs.Add(column.name, column.dataType, column.size, column.required);
        def.ReadOnly = column.readOnly;
        def.Key = column.key;
    }
}

void ClientDataSet::InternalOpen()
{
    if (m_reopening) {
        Kept &kept = *m_kept;
        m_cursor = std::move(kept.cursor);
        m_description = std::move(kept.description);
        m_rows = std::move(kept.rows);
        m_order = std::move(kept.order);
        m_view = std::move(kept.view);
        m_rowState = std::move(kept.rowState);
        m_plain = kept.plain;
        m_log = std::move(kept.log);
        describe();
        return;
    }
    Provider *provider = AppProvider();
    m_cursor = provider->openCursor(m_params, m_commandText);
    m_description = m_cursor->description();
    QList<FieldType> types;
    for (const ColumnInfo &column : std::as_const(m_description.columns))
        types.append(column.dataType);
    describe();
    m_rows.clear(m_columns, types);
    fetchPacket(m_packetRecords < 0 ? -1 : m_packetRecords);
    m_keepOnClose = false;
    m_kept.reset();
}

void ClientDataSet::KeepForReopen()
{
    m_kept.reset();
    m_keepOnClose = Active();
    m_keptRecNo = RecNo();
}

bool ClientDataSet::ReopenKept()
{
    m_keepOnClose = false;
    if (!m_kept || Active())
        return false;
    const int recNo = m_kept->recNo;
    m_reopening = true;
    try {
        Open();
    } catch (...) {
        m_reopening = false;
        m_kept.reset();
        throw;
    }
    m_reopening = false;
    m_kept.reset();
    if (recNo > 0)
        setRecNo(qMin(recNo, RecordCount()));
    return true;
}

void ClientDataSet::InternalClose()
{
    if (m_keepOnClose && m_pending.empty() && !m_reopening) {
        m_keepOnClose = false;
        m_kept = std::make_unique<Kept>();
        m_kept->cursor = std::move(m_cursor);
        m_kept->description = std::move(m_description);
        m_kept->rows = std::move(m_rows);
        m_kept->order = std::move(m_order);
        m_kept->view = std::move(m_view);
        m_kept->rowState = std::move(m_rowState);
        m_kept->plain = m_plain;
        m_kept->log = std::move(m_log);
        m_kept->recNo = m_keptRecNo;
    }
    m_cursor.reset();
    m_description = ResultDescription();
    m_columns = 0;
    m_rows.clear(0);
    m_order.clear();
    m_view.clear();
    m_rowState.clear();
    m_plain = true;
    m_log.clear();
    dropPending();
}

int ClientDataSet::fetchPacket(qsizetype count)
{
    // A packet of none still lets the cursor read what it must (an SQLite
    // cursor lets go of its statement at its first fetch).
    if (!m_cursor)
        return 0;
    const qsizetype first = rowCount();
    try {
        m_cursor->fetchRows(count, m_rows);
    } catch (...) {
        // A cursor that failed (a lost connection) delivers no more; the
        // rows it gave before stay.
        m_cursor.reset();
        m_rows.truncate(qint32(first));
        throw;
    }
    addRows(first);
    if (m_cursor->atEnd()) {
        m_cursor.reset();
        m_rows.squeeze();
    }
    return int(rowCount() - first);
}

void ClientDataSet::leavePlain(qsizetype rows)
{
    if (!m_plain)
        return;
    m_plain = false;
    m_order.resize(rows);
    std::iota(m_order.begin(), m_order.end(), 0);
    m_view = m_order;
    m_rowState.assign(size_t(rows), rsLive);
}

void ClientDataSet::setRowState(qint32 row, RowState state)
{
    if (m_plain && state == rsLive)
        return;
    leavePlain(rowCount());
    m_rowState[size_t(row)] = state;
}

void ClientDataSet::addRows(qsizetype firstRow)
{
    const qsizetype rows = rowCount();
    const bool filtering = Filtered() && OnFilterRecord;
    if (m_plain) {
        if (!filtering)
            return;
        leavePlain(firstRow);
    }
    m_order.reserve(rows);
    m_rowState.resize(size_t(rows), rsLive);
    if (!filtering)
        m_view.reserve(rows);
    for (qsizetype row = firstRow; row < rows; ++row) {
        m_order.append(qint32(row));
        if (!filtering || rowAccepted(qint32(row)))
            m_view.append(qint32(row));
    }
}

bool ClientDataSet::FetchMore()
{
    if (!m_cursor || !m_fetchOnDemand)
        return false;
    return fetchPacket(m_packetRecords > 0 ? m_packetRecords : -1) > 0;
}

int ClientDataSet::GetNextPacket()
{
    if (!Active())
        throw EDatabaseError(msg(Msg::DataSetClosed));
    const int added = fetchPacket(m_packetRecords > 0 ? m_packetRecords : -1);
    if (added > 0)
        Resync(currentIndex());
    return added;
}

// Every field's value() of a scan comes here: the store's read is inlined
// whole into it, QVariant and QString steps included (measured: a tenth
// off a scan's reading of the records).
[[gnu::flatten]] QVariant ClientDataSet::RecordValue(int index, int column) const
{
    return m_rows.value(viewRow(index), column);
}

QVariantList ClientDataSet::changedValues(qint32 row, const QVariantList &original) const
{
    QVariantList values = original;
    for (int c = 0; c < m_columns && c < values.size(); ++c)
        if (!m_rows.holds(row, c, values.at(c)))
            values[c] = m_rows.value(row, c);
    return values;
}

bool ClientDataSet::rowAccepted(qint32 row)
{
    const QVariantList values = rowValues(row);
    return RecordAccepted(values.constData());
}

bool ClientDataSet::InternalCanModify() const
{
    return m_description.canModify();
}

void ClientDataSet::InternalPost(bool inserting, int index, const QVariantList &values)
{
    const bool filtering = Filtered() && OnFilterRecord;
    if (inserting) {
        leavePlain(rowCount());
        const qint32 row = m_rows.appendRow();
        setRowValues(row, values);
        m_rowState.push_back(rsLive);
        const qsizetype orderPos = index < m_view.size() ? m_order.indexOf(m_view.at(index)) : m_order.size();
        m_order.insert(orderPos, row);
        if (!filtering || rowAccepted(row))
            m_view.insert(index, row);
        m_log.insert(row, LogEntry{ukInsert, m_nextSeq++, {}});
        return;
    }
    const qint32 row = viewRow(index);
    if (m_rows.sameValues(row, values))
        return;
    auto it = m_log.find(row);
    if (it == m_log.end())
        m_log.insert(row, LogEntry{ukModify, m_nextSeq++, rowValues(row)});
    setRowValues(row, values);
    // A change undone by hand leaves nothing to apply.
    if (it != m_log.end() && it->kind == ukModify && m_rows.sameValues(row, it->original))
        m_log.erase(it);
    if (filtering && !rowAccepted(row)) {
        leavePlain(rowCount());
        m_view.removeAt(index);
    }
}

void ClientDataSet::InternalDelete(int index)
{
    leavePlain(rowCount());
    const qint32 row = m_view.at(index);
    m_view.removeAt(index);
    auto it = m_log.find(row);
    if (it == m_log.end()) {
        m_log.insert(row, LogEntry{ukDelete, m_nextSeq++, rowValues(row)});
        setRowState(row, rsDeleted);
    } else if (it->kind == ukInsert) {
        m_log.erase(it);  // never reached the database: nothing to apply
        setRowState(row, rsGone);
    } else {
        it->kind = ukDelete;  // keeps the values as fetched
        setRowState(row, rsDeleted);
    }
}

QVariant ClientDataSet::InternalOldValue(int index, int column) const
{
    const qint32 row = viewRow(index);
    auto it = m_log.constFind(row);
    if (it != m_log.constEnd() && it->kind == ukModify)
        return it->original.value(column);
    if (it != m_log.constEnd() && it->kind == ukInsert)
        return QVariant();
    return m_rows.value(row, column);
}

void ClientDataSet::FilterChanged()
{
    rebuildView(currentRow());
}

qint32 ClientDataSet::currentRow() const
{
    const int index = currentIndex();
    return index >= 0 && index < viewSize() ? viewRow(index) : -1;
}

void ClientDataSet::rebuildView(qint32 keepRow)
{
    const bool filtering = Filtered() && OnFilterRecord;
    leavePlain(rowCount());
    m_view.clear();
    int keepIndex = -1;
    for (qint32 row : std::as_const(m_order)) {
        if (rowState(row) != rsLive || (filtering && !rowAccepted(row)))
            continue;
        if (row == keepRow)
            keepIndex = int(m_view.size());
        m_view.append(row);
    }
    Resync(keepIndex >= 0 ? keepIndex : currentIndex());
}

void ClientDataSet::revert(qint32 row, const LogEntry &entry)
{
    switch (entry.kind) {
    case ukModify:
        setRowValues(row, entry.original);
        break;
    case ukInsert:
        setRowState(row, rsGone);
        break;
    case ukDelete:
        setRowValues(row, entry.original);
        setRowState(row, rsLive);
        break;
    }
}

void ClientDataSet::CancelUpdates()
{
    if (!Active())
        return;
    Cancel();
    const qint32 keep = currentRow();
    // Changes accepted inside a transaction still open go too: the rows are
    // again as the database held them before that transaction.
    for (auto it = m_pending.rbegin(); it != m_pending.rend(); ++it) {
        auto live = m_log.find(it->row);
        if (live != m_log.end()) {
            m_log.erase(live);
        }
        setRowValues(it->row, it->valuesBefore);
        setRowState(it->row, it->stateBefore);
        revert(it->row, it->entry);
    }
    dropPending();
    for (auto it = m_log.cbegin(); it != m_log.cend(); ++it)
        revert(it.key(), it.value());
    m_log.clear();
    rebuildView(keep);
}

int ClientDataSet::ApplyUpdates(int maxErrors)
{
    if (!Active())
        throw EDatabaseError(msg(Msg::DataSetClosed));
    CheckBrowseMode();
    if (m_log.isEmpty())
        return 0;

    struct Change {
        qint64 seq;
        qint32 row;
        const LogEntry *entry;  // valid until the log changes
    };
    std::vector<Change> order;
    order.reserve(size_t(m_log.size()));
    for (auto it = m_log.cbegin(); it != m_log.cend(); ++it)
        order.push_back({it->seq, it.key(), &it.value()});
    std::sort(order.begin(), order.end(), [](const Change &a, const Change &b) { return a.seq < b.seq; });
    std::vector<qint32> rows;
    rows.reserve(order.size());
    for (const Change &o : order)
        rows.push_back(o.row);

    Delta delta;
    delta.description = m_description;
    delta.records.reserve(qsizetype(rows.size()));
    for (const Change &o : order) {
        const qint32 row = o.row;
        const LogEntry &entry = *o.entry;
        DeltaRecord record;
        record.kind = entry.kind;
        if (entry.kind != ukInsert)
            record.original = entry.original;
        if (entry.kind == ukModify)
            record.current = changedValues(row, entry.original);
        else if (entry.kind == ukInsert)
            record.current = rowValues(row);
        delta.records.append(std::move(record));
    }

    // A failure of the apply as a whole leaves everything as it is.
    const ApplyResult result = AppProvider()->ApplyUpdates(delta, maxErrors);

    std::vector<Refused> refused;
    const qsizetype reported = std::min(result.records.size(), qsizetype(rows.size()));
    for (qsizetype i = 0; i < reported; ++i) {
        const RecordResult &r = result.records.at(i);
        const qint32 row = rows[size_t(i)];
        if (!r.applied) {
            refused.push_back({row, m_log.value(row).kind, r.errorCode, r.errorMessage, r.currentValues});
            continue;
        }
        if (result.rolledBack)
            continue;  // nothing of this apply was kept
        const LogEntry entry = m_log.take(row);
        if (result.pendingTransaction)
            m_pending.push_back({row, entry, rowValues(row), rowState(row)});
        // The values sent, handed back as they were, are the row's already.
        if (entry.kind == ukDelete)
            setRowState(row, rsGone);
        else if (r.values.size() == m_columns && !r.values.isSharedWith(delta.records.at(i).current))
            setRowValues(row, r.values);
    }
    if (result.pendingTransaction && !m_pending.empty())
        watchTransaction(result.pendingTransaction);

    bool aborted = false;
    bool viewChanged = false;
    for (const Refused &r : refused) {
        ReconcileAction action = raSkip;
        if (OnReconcileError && !aborted) {
            EReconcileError error(r.code, r.message);
            OnReconcileError(this, error, r.kind, action);
        }
        if (aborted)
            continue;
        switch (action) {
        case raAbort:
            aborted = true;
            break;
        case raCancel:
            revert(r.row, m_log.take(r.row));
            viewChanged = true;
            break;
        case raMerge: {
            // The change now runs from what the database holds: the fields
            // it left as read take the database's values, the others keep
            // what was typed. A row gone from the database keeps its change.
            auto entry = m_log.find(r.row);
            if (entry == m_log.end() || entry->kind == ukInsert || r.current.size() != m_columns)
                break;
            QVariantList merged = r.current;
            for (int c = 0; c < m_columns; ++c)
                if (!m_rows.equals(r.row, c, entry->original.at(c)))
                    merged[c] = m_rows.value(r.row, c);
            entry->original = r.current;
            if (entry->kind == ukModify)
                setRowValues(r.row, merged);
            viewChanged = true;
            break;
        }
        case raRefresh: {
            const LogEntry entry = m_log.take(r.row);
            revert(r.row, entry);
            if (r.current.size() == m_columns)
                setRowValues(r.row, r.current);
            else if (entry.kind != ukInsert)
                setRowState(r.row, rsGone);  // the row is gone from the database
            viewChanged = true;
            break;
        }
        default:
            break;
        }
    }
    if (viewChanged)
        rebuildView(currentRow());
    else
        Resync(currentIndex());
    return result.errorCount;
}

void ClientDataSet::watchTransaction(ServerTransaction *database)
{
    if (m_pendingDatabase == database)
        return;
    if (m_pendingDatabase) {
        disconnect(m_pendingEnded);
        disconnect(m_pendingGone);
    }
    m_pendingDatabase = database;
    m_pendingEnded = connect(database, &ServerTransaction::transactionEnded, this, &ClientDataSet::transactionEnded);
    m_pendingGone = connect(database, &QObject::destroyed, this, [this] { transactionEnded(false); });
}

void ClientDataSet::transactionEnded(bool committed)
{
    disconnect(m_pendingEnded);
    disconnect(m_pendingGone);
    m_pendingDatabase = nullptr;
    if (committed || m_pending.empty()) {
        m_pending.clear();
        return;
    }
    const qint32 keep = currentRow();
    for (auto it = m_pending.rbegin(); it != m_pending.rend(); ++it) {
        auto live = m_log.find(it->row);
        if (live == m_log.end()) {
            setRowValues(it->row, it->valuesBefore);
            setRowState(it->row, it->stateBefore);
            m_log.insert(it->row, it->entry);
            continue;
        }
        // Changed again after the apply: the change now runs from what the
        // database held before the rolled-back apply.
        const UpdateKind later = live->kind;
        if (it->entry.kind == ukInsert && later == ukDelete) {
            m_log.erase(live);
            setRowState(it->row, rsGone);
        } else if (it->entry.kind == ukInsert) {
            live->kind = ukInsert;
            live->original.clear();
            live->seq = it->entry.seq;
        } else {
            live->original = it->entry.original;
            live->seq = it->entry.seq;
        }
    }
    m_pending.clear();
    if (Active())
        rebuildView(keep);
}

void ClientDataSet::dropPending()
{
    if (m_pendingDatabase) {
        disconnect(m_pendingEnded);
        disconnect(m_pendingGone);
    }
    m_pendingDatabase = nullptr;
    m_pending.clear();
}
