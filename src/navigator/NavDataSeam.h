// The seam between the navigator and the data core: what the navigator
// reads from the data source it observes and what its actions call on a
// bound core. The data core implements these; the navigator never owns
// either object (the binder clears the reference before destroying it).
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The dataset state seen through a data source.
enum class NavDataState { Inactive, Browse, Edit, Insert, Other };

// The navigator's data link onto a data source and its dataset.
class NavDataSource {
public:
    virtual ~NavDataSource() = default;
    virtual bool active() const = 0;      // the dataset is open
    virtual bool editing() const = 0;     // edit or insert state, link not read-only
    virtual bool canModify() const = 0;
    virtual bool bof() const = 0;
    virtual bool eof() const = 0;
    virtual NavDataState state() const = 0;
    virtual bool modified() const = 0;
    virtual int fieldCount() const = 0;
    virtual QVariant fieldValue(int index) const = 0;
    virtual void setFieldValue(int index, const QVariant &value) = 0;
    virtual void insert() = 0;            // insert a record (the query template)
    virtual void cancel() = 0;            // cancel the current record
};

// A bound data core: the record operations and flows the actions call.
class NavCore {
public:
    virtual ~NavCore() = default;
    virtual NavDataSource *dataSource() const = 0;  // the core's data source
    virtual bool hasMaster() const = 0;
    virtual NavDataState state() const = 0;
    virtual bool hasChanges() const = 0;
    virtual void First() = 0;
    virtual void Prior() = 0;
    virtual void Next() = 0;
    virtual void Last() = 0;
    virtual void InsertRecord() = 0;
    virtual void EditRecord() = 0;
    virtual void PostRecord() = 0;
    virtual void NotifyLinks(int event) = 0;
    virtual void Delete() = 0;
    virtual void TransactDelete() = 0;
    virtual void Save() = 0;
    virtual void TransactSave() = 0;
    virtual void Cancel() = 0;
    virtual void TransactCancel() = 0;
    virtual void BeginQuery() = 0;
    virtual void EndQuery() = 0;
    virtual void BuildQuerySQL(QStringList &sql) = 0;
    virtual void setSQL(const QStringList &sql) = 0;
    virtual void Open() = 0;
    // The rights byte of the user's role (add 1, modify 2, delete 4,
    // query 8), or nothing when the core has no user component.
    virtual std::optional<quint8> userRights() const = 0;
};
