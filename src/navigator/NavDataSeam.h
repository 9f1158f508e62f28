// The seam between the navigator and the data core: what the navigator
// reads from the data source it observes and what its actions call on a
// bound core. NavDataLinks.h implements it over the real classes (a data
// core, its data source and dataset); the click sequence and the refresh
// read nothing else, so they run as well on a stand-in that records the
// calls. The navigator never owns the objects behind it.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

// The dataset state seen through a data source: Other is any state that
// is neither closed, browsing nor editing (a calculation or filter pass).
enum class NavDataState { Inactive, Browse, Edit, Insert, Other };

// A data source and its dataset, as the navigator reads and changes them.
// Without a dataset (or with a closed one) every flag reads false, except
// bof and eof, which read true (no record), the state is Inactive and the
// field count 0.
class NavDataSource {
public:
    virtual ~NavDataSource() = default;
    // The dataset is open (for the navigator's data link: and the data
    // source is enabled).
    virtual bool active() const = 0;
    // The dataset is in edit or insert state and the link is not read-only.
    virtual bool editing() const = 0;
    // The dataset accepts modifications (not read-only, the source allows it).
    virtual bool canModify() const = 0;
    // Begin- and end-of-data: at the first / last record; both on an empty
    // dataset.
    virtual bool bof() const = 0;
    virtual bool eof() const = 0;
    virtual NavDataState state() const = 0;
    // The record being edited has a changed field (false while browsing).
    virtual bool modified() const = 0;
    virtual int fieldCount() const = 0;
    // The value of field `index` (0-based) of the current record (null
    // when there is none); setting it needs edit or insert state.
    virtual QVariant fieldValue(int index) const = 0;
    virtual void setFieldValue(int index, const QVariant &value) = 0;

    // Paging, for the base form's repeat of Prior and Next: the 1-based
    // number of the current record (0: none), the records fetched so far,
    // whether the source has no more, and fetching one more packet
    // (returns how many records came; 0 at the end).
    virtual int recNo() const { return 0; }
    virtual int recordCount() const { return 0; }
    virtual bool allFetched() const { return true; }
    virtual int fetchNextPacket() { return 0; }
};

// A bound data core: the record operations and flows the actions call.
// Every call runs the core's operation of the same name; its errors
// propagate to the navigator's click sequence.
class NavCore {
public:
    virtual ~NavCore() = default;
    // The core's current data source with its dataset; never none while
    // the core lives.
    virtual NavDataSource *dataSource() const = 0;
    // The core's own dataset, written directly by copy record. Normally the
    // one behind dataSource(), unless the data source was pointed elsewhere.
    virtual NavDataSource *dataSet() const { return dataSource(); }
    // The core is a detail of another one (saves and deletes with its master).
    virtual bool hasMaster() const = 0;
    // The state of the core's data source (not the core's own mode).
    virtual NavDataState state() const = 0;
    // Updates not yet applied, or a record being edited.
    virtual bool hasChanges() const = 0;
    // A detail core of this one holds changes: they belong to the master's
    // current record as an edit of it does.
    virtual bool detailsHoldChanges() const { return false; }
    virtual void First() = 0;
    virtual void Prior() = 0;
    virtual void Next() = 0;
    virtual void Last() = 0;
    virtual void InsertRecord() = 0;
    virtual void EditRecord() = 0;
    virtual void PostRecord() = 0;
    // Every link's OnCoreNotify(code): 1 after a save, 2 after an insert.
    virtual void NotifyLinks(int code) = 0;
    virtual void Delete() = 0;
    virtual void TransactDelete() = 0;
    virtual void Save() = 0;
    virtual void TransactSave() = 0;
    virtual void Cancel() = 0;
    virtual void TransactCancel() = 0;
    // Query by form, the core's operations: the template record and query
    // mode; the query from the template's conditions with `tailLines` (asked
    // for after the core set its own lines) under the busy cursor, then
    // the open; leaving query mode without a query (its errors swallowed).
    virtual void EnterQuery() = 0;
    virtual void ExecuteQuery(const std::function<QStringList()> &tailLines) = 0;
    virtual void CancelQuery() = 0;
    // The core holds a query template (after a query that failed too).
    virtual bool inQuery() const { return false; }
    // The rights byte of the user's role (add 1, modify 2, delete 4,
    // query 8), or nothing when the core has no user component.
    virtual std::optional<quint8> userRights() const = 0;
};
