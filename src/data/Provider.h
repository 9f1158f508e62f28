// The provider: the server side of a client dataset. It takes the data
// request of the client query (the three-element message, delivered
// unchanged), opens a cursor on the statement that request named, hands out
// its rows packet by packet, describes the columns, and applies a delta of
// changes in order, reporting each record it refuses. A provider belongs to
// the connection (or the component) that made it; GUI thread only.
#pragma once

#include "data/DataErrors.h"
#include "data/DataTypes.h"
#include "data/Params.h"
#include "data/RowStore.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <memory>

class ServerTransaction;

// The message elements of the data request that names the statement.
inline constexpr int DataRequestSqlText = 4096;
inline constexpr int DataRequestSqlText2 = 4097;

// One column of a result as the provider describes it.
struct ColumnInfo {
    QString name;                // the field name
    FieldType dataType = ftUnknown;
    int size = 0;                // characters of a string column, else 0
    bool required = false;       // NOT NULL in the database
    bool readOnly = false;       // cannot be written back (an expression)
    bool key = false;            // part of the update table's primary key
    bool hasDefault = false;     // the database gives it a value when an insert leaves it null
    QString baseName;            // the column of the update table it shows, when it shows one
};

// What a cursor delivers and where changes to it go.
struct ResultDescription {
    QList<ColumnInfo> columns;
    QString updateTable;         // the one table of the select; empty when it cannot be updated
    QString readOnlyReason;      // why not, when updateTable is empty (a user-visible text)
    bool canModify() const { return !updateTable.isEmpty(); }
};

// A refusal of one record by the server: a 16-bit code and the database's
// message. 1: the row was changed or deleted by someone else meanwhile;
// 9729: duplicate key on insert; 9996: duplicate key on update.
class EReconcileError : public EDatabaseError {
public:
    EReconcileError(quint16 code, const QString &message) : EDatabaseError(message), m_code(code) {}
    quint16 errorCode() const noexcept { return m_code; }
    const char *className() const noexcept override { return "EReconcileError"; }

private:
    quint16 m_code;
};

inline constexpr quint16 ReconcileChangedByOther = 1;
inline constexpr quint16 ReconcileDuplicateOnInsert = 9729;
inline constexpr quint16 ReconcileDuplicateOnUpdate = 9996;

// One change of the delta, one value per column of the description.
struct DeltaRecord {
    UpdateKind kind = ukModify;
    QVariantList original;       // ukModify, ukDelete: the values as they were fetched
    QVariantList current;        // ukModify, ukInsert: the values to write
};

struct Delta {
    ResultDescription description;   // as the cursor gave it
    QList<DeltaRecord> records;      // applied in this order
};

// What became of one delta record.
struct RecordResult {
    bool applied = false;
    QVariantList values;         // applied insert or modify: the row as the database holds it now
    quint16 errorCode = 0;       // refused: the code and the database's message
    QString errorMessage;
    QVariantList currentValues;  // refused: the row as the database holds it now, empty when gone or unknown
};

struct ApplyResult {
    // One result per delta record, in order, up to where the apply stopped.
    QList<RecordResult> records;
    int errorCount = 0;
    // More records were refused than allowed: the apply stopped and kept
    // nothing, every record (also those reported applied) is still to do.
    bool rolledBack = false;
    // Not null: the accepted changes are part of this database's open
    // transaction and count only once it commits (transactionEnded).
    ServerTransaction *pendingTransaction = nullptr;
};

// An open result, read forward only. Destroying it releases the result on
// the server.
class ProviderCursor {
public:
    virtual ~ProviderCursor() = default;
    virtual const ResultDescription &description() const = 0;
    // Appends up to maxRows rows (-1: all that are left) to `rows`, one
    // value per column, row after row; returns how many it appended. Raises
    // EDatabaseError when the database fails, also on a lost connection.
    virtual qsizetype fetch(qsizetype maxRows, QList<QVariant> &rows) = 0;
    // The same into a row store of as many columns; a cursor that can fill
    // it without a QVariant a value overrides it.
    virtual qsizetype fetchRows(qsizetype maxRows, RowStore &rows)
    {
        QList<QVariant> values;
        const qsizetype columns = rows.columns();
        const qsizetype fetched = fetch(maxRows, values);
        if (columns == 0)
            return 0;
        const qsizetype complete = std::min(fetched, values.size() / columns);
        for (qsizetype r = 0; r < complete; ++r)
            rows.appendRow(values.constData() + r * columns);
        return complete;
    }
    virtual bool atEnd() const = 0;
};

class Provider {
public:
    virtual ~Provider() = default;

    // The client query's request: QVariantList{4096, 4097, sqlText} names
    // the statement the next openCursor() runs. Raises EDatabaseError for a
    // request the provider does not know. The answer carries nothing.
    virtual QVariant DataRequest(const QVariant &data) = 0;

    // Runs the statement the last data request named (or `commandText`
    // when that is given) with the parameters bound by name, and returns
    // its open cursor. Raises EDatabaseError with the database's message.
    virtual std::unique_ptr<ProviderCursor> openCursor(const Params &params,
                                                       const QString &commandText = QString()) = 0;

    // Applies the delta in order. A refused record does not stop the apply
    // until more than maxErrors were refused (-1: no limit); then nothing is
    // kept (rolledBack). Raises EDatabaseError when the delta cannot be
    // applied at all (a read-only result, a lost connection, a transaction
    // the database ended at a failed statement); then nothing is kept.
    virtual ApplyResult ApplyUpdates(const Delta &delta, int maxErrors) = 0;
};
