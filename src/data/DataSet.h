// src/data, the data layer (QtCore only): datasets and fields, data source
// and link, the client dataset with its change log, the provider interface
// and the object broker's server list. What speaks SQL is in data/sql; the
// data-aware controls are in data/widgets.
//
// The dataset: records seen through a cursor, with the states inactive,
// browse, edit and insert, the begin- and end-of-data flags, the cursor
// moves, editing (Edit, Insert, Append, Post, Cancel, Delete), its Fields
// and FieldDefs, and the events of the data-aware framework, each fired
// only when assigned. Where the records live is the subclass's business
// (ClientDataSet keeps them in memory): it implements the protected
// record-store steps.
//
// The platform's meaning of the flags: after First, Bof is true; after
// Last, Eof is true; Next on the last record sets Eof and stays; Prior on
// the first sets Bof and stays; any move that moves clears the flag of the
// other end; an empty dataset has both. Moving or starting a new record
// while editing posts the edit first (CheckBrowseMode).
//
// Every Before step is a virtual Do... that fires the event; a subclass
// that checks something first (rights) overrides it and calls the base
// only when it allows the step, so the event does not fire when it refuses.
// GUI thread only.
#pragma once

#include "platform/Component.h"
#include "data/DataErrors.h"
#include "data/DataTypes.h"
#include "data/FieldDefs.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

class DataSource;
class Field;

class DataSet : public QObject, public Component {
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE setActive)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
    Q_PROPERTY(bool Filtered READ Filtered WRITE setFiltered)
public:
    using NotifyEvent = std::function<void(DataSet *)>;
    using ErrorEvent = std::function<void(DataSet *, EDatabaseError &, DataAction &)>;
    using FilterEvent = std::function<void(DataSet *, bool &accept)>;

    explicit DataSet(Component *owner = nullptr);
    ~DataSet() override;

    DataSetState State() const { return m_state; }
    bool Active() const { return m_state != dsInactive; }
    void setActive(bool on);
    void Open() { setActive(true); }
    void Close() { setActive(false); }

    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    // 1-based number of the current record; 0 when there is none.
    int RecNo() const;
    void setRecNo(int recNo);
    // The records the cursor can reach now (for a client dataset: fetched).
    int RecordCount() const;
    bool IsEmpty() const;
    // The stored value of data field `field` in record `index` (0-based,
    // RecNo() - 1 for the current one) without moving the cursor or
    // fetching: for a grid that shows the records around the current one.
    // A pending edit is not in it (the field has that); null for a
    // calculated field, a field of another dataset or an index out of range.
    QVariant RecordFieldValue(int index, const Field *field) const;

    void First();
    void Prior() { MoveBy(-1); }
    void Next() { MoveBy(1); }
    void Last();
    // Moves `distance` records (negative: back); returns how far it moved.
    int MoveBy(int distance);

    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    // Posts a pending edit (Cancel when nothing was modified); nothing in
    // browse state; EDatabaseError when the dataset is closed.
    void CheckBrowseMode();
    // Asks the data links to write what their controls hold into the fields.
    void UpdateRecord();

    bool Modified() const { return m_modified; }
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on);
    // Records can be changed: not ReadOnly, and the source allows it.
    virtual bool CanModify() const;

    const QList<Field *> &Fields() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }
    Field *field(int index) const;                 // EListError when out of range
    Field *FindField(const QString &name) const;   // by field name, case-insensitive; nullptr when none
    Field *FieldByName(const QString &name) const; // EDatabaseError "找不到欄位：" + name when none
    FieldDefs &fieldDefs() { return m_fieldDefs; }
    const FieldDefs &fieldDefs() const { return m_fieldDefs; }

    bool Filtered() const { return m_filtered; }
    void setFiltered(bool on);
    // Assigns OnFilterRecord and refreshes the records when filtering.
    void setOnFilterRecord(const FilterEvent &handler);

    // Tells every data source (and so every data link), in the order they
    // were attached. dePropertyChange: a setting such as the SQL changed.
    void DataEvent(DataEvent event, Field *field = nullptr);
    void PropertyChanged() { DataEvent(dePropertyChange); }
    const QList<DataSource *> &dataSources() const { return m_dataSources; }

    // Events, fired only when assigned, with the dataset as Sender.
    NotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    NotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    NotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    NotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    NotifyEvent OnCalcFields, OnNewRecord;
    ErrorEvent OnDeleteError, OnEditError, OnPostError;
    FilterEvent OnFilterRecord;  // assign through setOnFilterRecord to refresh

protected:
    // The overridable steps around each operation; each fires its event.
    virtual void DoBeforeOpen();
    virtual void DoAfterOpen();
    virtual void DoBeforeClose();
    virtual void DoAfterClose();
    virtual void DoBeforeInsert();
    virtual void DoAfterInsert();
    virtual void DoBeforeEdit();
    virtual void DoAfterEdit();
    virtual void DoBeforePost();
    virtual void DoAfterPost();
    virtual void DoBeforeCancel();
    virtual void DoAfterCancel();
    virtual void DoBeforeDelete();
    virtual void DoAfterDelete();
    virtual void DoBeforeScroll();
    virtual void DoAfterScroll();
    virtual void DoOnCalcFields();
    virtual void DoOnNewRecord();

    // The open-cursor step: InternalOpen (which fills FieldDefs), then the
    // fields are bound. A subclass that sends something first overrides it.
    virtual void OpenCursor();
    virtual void CloseCursor();

    // The record store of the subclass. Record indexes are 0-based in
    // cursor order over the records that pass the filter.
    virtual void InternalOpen() = 0;          // fills FieldDefs; records reachable at once
    virtual void InternalClose() = 0;
    virtual int InternalRecordCount() const = 0;
    // Makes more records reachable when the source has more; false at its end.
    virtual bool FetchMore() { return false; }
    // The value of column `column` (a field definition) of record `index`.
    virtual QVariant RecordValue(int index, int column) const = 0;
    // Stores the edit buffer: a new record at `index` or record `index` changed.
    virtual void InternalPost(bool inserting, int index, const QVariantList &values) = 0;
    virtual void InternalDelete(int index) = 0;
    // Before record `index` goes into edit state; may raise (OnEditError).
    virtual void InternalEdit(int index) { Q_UNUSED(index); }
    virtual bool InternalCanModify() const { return true; }
    // The value column `column` of record `index` had before its changes.
    virtual QVariant InternalOldValue(int index, int column) const;
    // Filtering was switched on or off or its handler changed.
    virtual void FilterChanged() {}

    // For the store: whether the filter lets these values through (true
    // when not filtering or no handler is assigned).
    bool RecordAccepted(const QVariant *values);
    // For the store: the records changed under the cursor (fetched,
    // reverted, refreshed); keeps the cursor on `index` when it can.
    void Resync(int index);
    int currentIndex() const { return m_recIndex; }

    void Loaded() override;

private:
    friend class Field;
    friend class DataSource;

    void doOpen();
    void doClose();
    void setState(DataSetState state);
    void checkActive() const;
    void checkCanModify() const;
    void bindFields();
    void unbindFields();
    void addField(Field *field);
    void removeField(Field *field);
    void addDataSource(DataSource *source);
    void removeDataSource(DataSource *source);
    // Fetches until record `index` is reachable or the source has no more;
    // returns the records reachable then.
    int countReaching(int index);
    bool ensureIndex(int index);
    void scrolled();
    void calculateFields();
    void beginInsertAppend(bool append);
    void runStep(ErrorEvent &handler, const std::function<void()> &step);
    void checkRequiredFields();

    // What a field reads and writes.
    QVariant fieldData(const Field *field) const;
    void setFieldData(Field *field, const QVariant &value);
    QVariant oldFieldData(const Field *field) const;

    DataSetState m_state = dsInactive;
    DataSetState m_calcSavedState = dsInactive;
    bool m_bof = true;
    bool m_eof = true;
    bool m_modified = false;
    bool m_readOnly = false;
    bool m_filtered = false;
    bool m_streamedActive = false;
    int m_recIndex = -1;
    QVariantList m_editBuffer;
    QVariantList m_calcValues;
    const QVariant *m_filterValues = nullptr;
    QList<Field *> m_fields;
    FieldDefs m_fieldDefs;
    QList<DataSource *> m_dataSources;
};
