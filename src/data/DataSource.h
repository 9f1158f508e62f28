// The data source between a dataset and the controls that show it, and the
// data link, the observer that a control (or the navigator) attaches to a
// data source.
//
// Order of notification: a dataset tells its data sources in the order
// they were attached; a data source tells its links in the order they were
// attached, then fires its own event (OnStateChange, OnDataChange,
// OnUpdateData). A link that is detached or destroyed while a notification
// runs (by an earlier link's reaction) is not told any more, and a data
// source destroyed meanwhile tells nobody else. GUI thread only.
#pragma once

#include "platform/Component.h"
#include "data/DataTypes.h"

#include <QList>
#include <QObject>

#include <functional>

class DataLink;
class DataSet;
class Field;

class DataSource : public QObject, public Component {
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabled)
    Q_PROPERTY(bool AutoEdit READ AutoEdit WRITE setAutoEdit)
public:
    using NotifyEvent = std::function<void(DataSource *)>;
    using DataChangeEvent = std::function<void(DataSource *, Field *field)>;

    explicit DataSource(Component *owner = nullptr);
    ~DataSource() override;

    DataSet *dataSet() const { return m_dataSet; }
    void setDataSet(DataSet *dataSet);
    // The dataset's state, dsInactive without a dataset or when disabled.
    DataSetState State() const { return m_state; }
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool on);
    // Whether controls may put the dataset into edit state by themselves.
    bool AutoEdit() const { return m_autoEdit; }
    void setAutoEdit(bool on) { m_autoEdit = on; }
    // With AutoEdit, a dataset in browse state goes into edit state.
    void Edit();

    const QList<DataLink *> &dataLinks() const { return m_links; }

    // Fired only when assigned. OnDataChange carries the field that changed
    // (nullptr when the record or the records changed).
    NotifyEvent OnStateChange;
    DataChangeEvent OnDataChange;
    NotifyEvent OnUpdateData;

private:
    friend class DataSet;
    friend class DataLink;

    void DataEvent(::DataEvent event, Field *field);
    void updateState();
    void notifyLinks(::DataEvent event, Field *field);
    void addLink(DataLink *link);
    void removeLink(DataLink *link);

    DataSet *m_dataSet = nullptr;
    DataSetState m_state = dsInactive;
    bool m_enabled = true;
    bool m_autoEdit = true;
    QList<DataLink *> m_links;
};

// The observer of a data source. A subclass overrides the notifications it
// wants: ActiveChanged (the dataset opened or closed), DataSetChanged (the
// records changed or the cursor moved: the default of DataSetScrolled and
// LayoutChanged), RecordChanged (a field of the current record changed, or
// the record as a whole: field nullptr; not while the link's own UpdateData
// writes), EditingChanged (Editing went on or off), UpdateData (write what
// the control holds into its field), PropertyChanged (a setting of the
// dataset changed; told also while the dataset is closed). A link may
// destroy itself in a notification; nothing touches it afterwards.
class DataLink {
public:
    DataLink() = default;
    virtual ~DataLink();
    DataLink(const DataLink &) = delete;
    DataLink &operator=(const DataLink &) = delete;

    DataSource *dataSource() const { return m_dataSource; }
    void setDataSource(DataSource *source);
    DataSet *dataSet() const;

    // The data source's dataset is open (and the source enabled).
    bool Active() const { return m_active; }
    // The dataset is in edit or insert state and the link is not read-only.
    bool Editing() const { return m_editing; }
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on);
    // Puts the dataset into edit state through the data source (AutoEdit);
    // returns Editing.
    bool Edit();

protected:
    virtual void ActiveChanged() {}
    virtual void DataSetChanged() {}
    virtual void DataSetScrolled(int distance);
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(Field *field) { Q_UNUSED(field); }
    virtual void EditingChanged() {}
    virtual void UpdateData() {}
    virtual void CheckBrowseMode() {}
    virtual void FocusControl(Field *field) { Q_UNUSED(field); }
    virtual void PropertyChanged() {}

private:
    friend class DataSource;
    void DataEvent(::DataEvent event, Field *field);
    void updateState();

    // Runs a notification; false when the link was destroyed by it.
    template <class F>
    bool notify(F &&f, bool updating = false);

    DataSource *m_dataSource = nullptr;
    bool m_active = false;
    bool m_editing = false;
    bool m_readOnly = false;
    bool m_updating = false;
    bool *m_destroyedFlag = nullptr;
};
