// src/datacore: the data cores that bind forms to the data of a table
// (record operations, the save, delete and cancel flows, query by form),
// the remote core with its client query, and users with their rights.
// GUI-free; a caller without a window (rvxtool) uses the cores directly.
//
// The data core: the non-visual component between a form and the data of
// one table or query result. It drives its dataset (a client dataset)
// through a data source: open and close, record moves, insert, edit, post,
// the save, delete and cancel flows with their transaction events, query
// by form, and master/detail chains of cores, processed depth first (the
// details of a detail before the detail, all details in the order they
// were attached before the master's own record).
//
// TZCustomCore carries the flows and events but has no dataset and no
// server connection of its own; a subclass (the remote core) sets the
// dataset (setCoreDataSet) and overrides the update and transaction hooks.
// Navigators and data-aware controls attach through a TCoreDataLink.
// The query-by-form SQL builder (TSQLScript, BuildQuerySQL, ResyncLink;
// Zt3CoreSQL.cpp) rewrites the SQL text from its first "WHERE" on.
//
// Every failure of a step propagates: the flow stops there, its later
// events do not fire and DataMode keeps its value. TransactSave and
// TransactDelete roll back after any error between the start and the
// commit and pass the error on; the Done event then does not fire.
//
// Ownership: the core owns its designer hook, its internal data source,
// its SQL list and its role listener. Master, details, user, data source
// and links are references, cleared when the other side is destroyed.
// GUI thread only; what the core needs of the screen (the busy cursor)
// goes through platform/BusyCursor.h.
#pragma once

#include "datacore/Zt3USER.h"
#include "platform/Component.h"
#include "platform/StringList.h"
#include "data/ClientDataSet.h"
#include "data/DataSet.h"
#include "data/DataSource.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

class Field;
class TZCustomCore;
class TCoreDataLink;

// The core's own data mode (not the navigator's).
enum TCoreMode : quint8 { cmInactive, cmInsert, cmEdit, cmBrowse, cmQuery };

// Events: fired only when assigned.
using TZCoreEvent = std::function<void(TZCustomCore *Sender)>;
using TSQLScriptEvent = std::function<void(QObject *Sender, QString &SSQL)>;

// --- the query-by-form SQL builder -------------------------------------------

// How a condition joins the ones before it; soIgnore gives no condition.
enum TSQLOperation : quint8 { soAND, soOR, soIgnore };
// How the column compares with the value.
enum TSQLComm : quint8 { scLIKE, scEqual, scBig, scBigEqual, scSmall, scSmallEqual };

// Builds one condition of a WHERE part from a column name and a field's
// value, for query-by-form (a control's OnGetQuerySQL) and for ResyncLink:
// the operator text (" AND ", " OR "), the column, the comparison and the
// value. By the field's data type:
// - string, date, time, date-time: the value text in single quotes, each
//   quote in it doubled, so that it never leaves its literal; scLIKE is a
//   prefix match (the text followed by "%", which with "_" in the text
//   itself keeps its LIKE meaning);
// - small integer, integer, word, float: the number as this builder writes
//   it (never text as typed), scLIKE comparing with " = "; a null value
//   gives two double-quote characters; a value that is no finite number
//   raises EConvertError;
// - any other type (Boolean, large integer, currency, BCD, blobs): nothing.
// The result is empty for soIgnore, a missing field or an empty column name.
// The column name goes in as given: it comes from the form, never from
// what a user typed.
class TSQLScript {
    Q_GADGET
    Q_PROPERTY(TSQLOperation Operation MEMBER Operation)
    Q_PROPERTY(TSQLComm Command MEMBER Command)
public:
    TSQLOperation Operation = soAND;
    TSQLComm Command = scLIKE;

    QString BuildCondition(const QString &FieldName, const Field *field) const;

    // The texts of the operators and comparisons, with their blanks.
    static QString OperationText(TSQLOperation operation);
    static QString CommandText(TSQLComm command);
};

// A hook for a design-time editor of the core's fields: OnDestroy fires
// with the core when the core goes away (first thing in its destructor).
class TCoreDesigner {
public:
    explicit TCoreDesigner(TZCustomCore *core) : Core(core) {}
    ~TCoreDesigner();
    TCoreDesigner(const TCoreDesigner &) = delete;
    TCoreDesigner &operator=(const TCoreDesigner &) = delete;

    TZCustomCore *Core;
    std::function<void(TZCustomCore *Core)> OnDestroy;
};

// How a navigator or a control attaches to a core. The events fire only
// when assigned. The link never owns the core; destroying the link
// detaches it, destroying the core sets Core to none.
class TCoreDataLink {
public:
    using DataSourceChangeEvent = std::function<void(::DataSource *Source)>;
    using UserChangeEvent = std::function<void(TCustomUSER *User)>;
    using LinkEvent = std::function<void(TCoreDataLink *Sender)>;
    using GetQuerySQLEvent = std::function<void(TCoreDataLink *Sender, QString &SQL)>;
    using CoreNotifyEvent = std::function<void(TCoreDataLink *Sender, int Code)>;

    // `owner` is the component that made the link; the core never uses it.
    explicit TCoreDataLink(Component *owner = nullptr) : m_owner(owner) {}
    ~TCoreDataLink();
    TCoreDataLink(const TCoreDataLink &) = delete;
    TCoreDataLink &operator=(const TCoreDataLink &) = delete;

    TZCustomCore *Core() const { return m_core; }
    Component *Owner() const { return m_owner; }
    // Leaves the current core (if any) and registers with the new one (if
    // any); nothing when it is the current core.
    void SetCore(TZCustomCore *core);

    DataSourceChangeEvent OnDataSourceChange;  // the core's current data source
    UserChangeEvent OnUserChange;              // the core's USERMan
    LinkEvent OnQueryEnd;
    LinkEvent OnQueryBegin;
    GetQuerySQLEvent OnGetQuerySQL;            // SQL comes in empty: one condition, or nothing
    LinkEvent OnWriteData;                     // before the core posts
    CoreNotifyEvent OnCoreNotify;

private:
    friend class TZCustomCore;
    TZCustomCore *m_core = nullptr;
    Component *m_owner;
};

class TZCustomCore : public QObject, public Component {
    Q_OBJECT
    Q_PROPERTY(TCustomUSER *USERMan READ USERMan WRITE setUSERMan)
    Q_PROPERTY(TSQLScriptEvent OnSelectRecord READ OnSelectRecord WRITE setOnSelectRecord)
    Q_PROPERTY(TSQLScriptEvent OnResyncLink READ OnResyncLink WRITE setOnResyncLink)
    Q_PROPERTY(TZCoreEvent OnBeforeSave READ OnBeforeSave WRITE setOnBeforeSave)
    Q_PROPERTY(TZCoreEvent OnAfterSave READ OnAfterSave WRITE setOnAfterSave)
    Q_PROPERTY(TZCoreEvent OnBeforeDelete READ OnBeforeDelete WRITE setOnBeforeDelete)
    Q_PROPERTY(TZCoreEvent OnAfterDelete READ OnAfterDelete WRITE setOnAfterDelete)
    Q_PROPERTY(TZCoreEvent OnBeforeCancel READ OnBeforeCancel WRITE setOnBeforeCancel)
    Q_PROPERTY(TZCoreEvent OnAfterCancel READ OnAfterCancel WRITE setOnAfterCancel)
    Q_PROPERTY(TZCoreEvent OnBeforeTransactSave READ OnBeforeTransactSave WRITE setOnBeforeTransactSave)
    Q_PROPERTY(TZCoreEvent OnAfterTransactSave READ OnAfterTransactSave WRITE setOnAfterTransactSave)
    Q_PROPERTY(TZCoreEvent OnDoneTransactSave READ OnDoneTransactSave WRITE setOnDoneTransactSave)
    Q_PROPERTY(TZCoreEvent OnBeforeTransactDelete READ OnBeforeTransactDelete WRITE setOnBeforeTransactDelete)
    Q_PROPERTY(TZCoreEvent OnAfterTransactDelete READ OnAfterTransactDelete WRITE setOnAfterTransactDelete)
    Q_PROPERTY(TZCoreEvent OnDoneTransactDelete READ OnDoneTransactDelete WRITE setOnDoneTransactDelete)
    Q_PROPERTY(TZCoreEvent OnBeforeTransactCancel READ OnBeforeTransactCancel WRITE setOnBeforeTransactCancel)
    Q_PROPERTY(TZCoreEvent OnAfterTransactCancel READ OnAfterTransactCancel WRITE setOnAfterTransactCancel)
    Q_PROPERTY(TZCoreEvent OnDoneTransactCancel READ OnDoneTransactCancel WRITE setOnDoneTransactCancel)
    // Kept in the current data source.
    Q_PROPERTY(DataSource::NotifyEvent OnStateChange READ OnStateChange WRITE setOnStateChange)
    Q_PROPERTY(DataSource::DataChangeEvent OnDataChange READ OnDataChange WRITE setOnDataChange)
    Q_PROPERTY(DataSource::NotifyEvent OnUpdateData READ OnUpdateData WRITE setOnUpdateData)
    // Kept in the current dataset.
    Q_PROPERTY(DataSet::NotifyEvent BeforeOpen READ BeforeOpen WRITE setBeforeOpen)
    Q_PROPERTY(DataSet::NotifyEvent AfterOpen READ AfterOpen WRITE setAfterOpen)
    Q_PROPERTY(DataSet::NotifyEvent BeforeClose READ BeforeClose WRITE setBeforeClose)
    Q_PROPERTY(DataSet::NotifyEvent AfterClose READ AfterClose WRITE setAfterClose)
    Q_PROPERTY(DataSet::NotifyEvent BeforeInsert READ BeforeInsert WRITE setBeforeInsert)
    Q_PROPERTY(DataSet::NotifyEvent AfterInsert READ AfterInsert WRITE setAfterInsert)
    Q_PROPERTY(DataSet::NotifyEvent BeforeEdit READ BeforeEdit WRITE setBeforeEdit)
    Q_PROPERTY(DataSet::NotifyEvent AfterEdit READ AfterEdit WRITE setAfterEdit)
    Q_PROPERTY(DataSet::NotifyEvent BeforePost READ BeforePost WRITE setBeforePost)
    Q_PROPERTY(DataSet::NotifyEvent AfterPost READ AfterPost WRITE setAfterPost)
    Q_PROPERTY(DataSet::NotifyEvent BeforeCancel READ BeforeCancel WRITE setBeforeCancel)
    Q_PROPERTY(DataSet::NotifyEvent AfterCancel READ AfterCancel WRITE setAfterCancel)
    Q_PROPERTY(DataSet::NotifyEvent BeforeDelete READ BeforeDelete WRITE setBeforeDelete)
    Q_PROPERTY(DataSet::NotifyEvent AfterDelete READ AfterDelete WRITE setAfterDelete)
    Q_PROPERTY(DataSet::NotifyEvent BeforeScroll READ BeforeScroll WRITE setBeforeScroll)
    Q_PROPERTY(DataSet::NotifyEvent AfterScroll READ AfterScroll WRITE setAfterScroll)
    Q_PROPERTY(DataSet::NotifyEvent OnCalcFields READ OnCalcFields WRITE setOnCalcFields)
    Q_PROPERTY(DataSet::ErrorEvent OnDeleteError READ OnDeleteError WRITE setOnDeleteError)
    Q_PROPERTY(DataSet::ErrorEvent OnEditError READ OnEditError WRITE setOnEditError)
    Q_PROPERTY(DataSet::FilterEvent OnFilterRecord READ OnFilterRecord WRITE setOnFilterRecord)
    Q_PROPERTY(DataSet::NotifyEvent OnNewRecord READ OnNewRecord WRITE setOnNewRecord)
    Q_PROPERTY(DataSet::ErrorEvent OnPostError READ OnPostError WRITE setOnPostError)

public:
    // What GetChildren hands each persistent field to.
    using GetChildProc = std::function<void(Component *Child)>;

    explicit TZCustomCore(Component *owner = nullptr);
    ~TZCustomCore() override;

    // --- settings ---------------------------------------------------------

    TCoreDesigner *Designer() const { return m_designer.get(); }
    // Active = true was read while the core was being loaded.
    bool StreamedActive() const { return m_streamedActive; }

    // The user whose rights apply (free-notified). Setting a user tells the
    // links twice (the role's registration, then the core), clearing once.
    TCustomUSER *USERMan() const { return m_user; }
    void setUSERMan(TCustomUSER *user);
    TUSERRoleNotify *RoleNotify() const { return m_roleNotify.get(); }

    // The current data source: never none while the core lives (falls back
    // to InternalDataSource). Setting one binds it to the core's dataset.
    ::DataSource *dataSource();
    void setDataSource(::DataSource *source);
    ::DataSource *InternalDataSource() const { return m_internalDataSource; }

    // The current dataset, set by the subclass; none in a bare core.
    ClientDataSet *dataSet() const { return m_dataSet; }

    // The SQL text; every change runs SQLChanged.
    StringList *SQL() const { return m_sql; }
    // Nothing when the whole text is the same; otherwise closes the dataset
    // (DataMode untouched) and replaces the lines at once (SQLChanged once).
    void setSQL(const QStringList &lines);

    // Master of a detail core, or none (free-notified). Nothing for this
    // core itself or the current master; EInvalidOperation for a core that
    // is already a detail (at any depth) of this one, as the flows would
    // never end.
    TZCustomCore *Master() const { return m_master; }
    void setMaster(TZCustomCore *master);
    // Fields of the master's dataset and columns of this core's SQL, paired
    // by position, ";"-separated; stored without empty names ("A;;B;" is "A;B").
    const QString &MasterFields() const { return m_masterFields; }
    void setMasterFields(const QString &fields);
    const QString &LinkFields() const { return m_linkFields; }
    void setLinkFields(const QString &fields);

    TCoreMode DataMode() const { return m_dataMode; }
    // Cores whose Master is this core, in order of assignment.
    const QList<TZCustomCore *> &Details() const { return m_details; }
    // Registered links, in order of registration.
    const QList<TCoreDataLink *> &DataLinks() const { return m_dataLinks; }

    // --- events -----------------------------------------------------------

    // A stored setting only: nothing fires it.
    const TSQLScriptEvent &OnSelectRecord() const { return m_onSelectRecord; }
    void setOnSelectRecord(TSQLScriptEvent handler) { m_onSelectRecord = std::move(handler); }
    // Extra text for ResyncLink (SSQL comes in empty).
    const TSQLScriptEvent &OnResyncLink() const { return m_onResyncLink; }
    void setOnResyncLink(TSQLScriptEvent handler) { m_onResyncLink = std::move(handler); }

#define RVX_CORE_EVENT(Name, member)                                         \
    const TZCoreEvent &Name() const { return member; }                       \
    void set##Name(TZCoreEvent handler) { member = std::move(handler); }
    RVX_CORE_EVENT(OnBeforeSave, m_onBeforeSave)
    RVX_CORE_EVENT(OnAfterSave, m_onAfterSave)
    RVX_CORE_EVENT(OnBeforeDelete, m_onBeforeDelete)
    RVX_CORE_EVENT(OnAfterDelete, m_onAfterDelete)
    RVX_CORE_EVENT(OnBeforeCancel, m_onBeforeCancel)
    RVX_CORE_EVENT(OnAfterCancel, m_onAfterCancel)
    RVX_CORE_EVENT(OnBeforeTransactSave, m_onBeforeTransactSave)
    RVX_CORE_EVENT(OnAfterTransactSave, m_onAfterTransactSave)
    RVX_CORE_EVENT(OnDoneTransactSave, m_onDoneTransactSave)
    RVX_CORE_EVENT(OnBeforeTransactDelete, m_onBeforeTransactDelete)
    RVX_CORE_EVENT(OnAfterTransactDelete, m_onAfterTransactDelete)
    RVX_CORE_EVENT(OnDoneTransactDelete, m_onDoneTransactDelete)
    RVX_CORE_EVENT(OnBeforeTransactCancel, m_onBeforeTransactCancel)
    RVX_CORE_EVENT(OnAfterTransactCancel, m_onAfterTransactCancel)
    RVX_CORE_EVENT(OnDoneTransactCancel, m_onDoneTransactCancel)
#undef RVX_CORE_EVENT

    // Handlers kept in the current data source or dataset: reading gives
    // the one stored there, writing stores it there, so a handler stays
    // with the data source or dataset that was current when it was
    // assigned. Writing a dataset handler to a core without a dataset
    // raises EDatabaseError.
    DataSource::NotifyEvent OnStateChange();
    void setOnStateChange(DataSource::NotifyEvent handler);
    DataSource::DataChangeEvent OnDataChange();
    void setOnDataChange(DataSource::DataChangeEvent handler);
    DataSource::NotifyEvent OnUpdateData();
    void setOnUpdateData(DataSource::NotifyEvent handler);

#define RVX_DATASET_EVENT(Type, Name)                                        \
    DataSet::Type Name() const { return m_dataSet ? m_dataSet->Name : DataSet::Type(); } \
    void set##Name(DataSet::Type handler) { requireDataSet()->Name = std::move(handler); }
    RVX_DATASET_EVENT(NotifyEvent, BeforeOpen)
    RVX_DATASET_EVENT(NotifyEvent, AfterOpen)
    RVX_DATASET_EVENT(NotifyEvent, BeforeClose)
    RVX_DATASET_EVENT(NotifyEvent, AfterClose)
    RVX_DATASET_EVENT(NotifyEvent, BeforeInsert)
    RVX_DATASET_EVENT(NotifyEvent, AfterInsert)
    RVX_DATASET_EVENT(NotifyEvent, BeforeEdit)
    RVX_DATASET_EVENT(NotifyEvent, AfterEdit)
    RVX_DATASET_EVENT(NotifyEvent, BeforePost)
    RVX_DATASET_EVENT(NotifyEvent, AfterPost)
    RVX_DATASET_EVENT(NotifyEvent, BeforeCancel)
    RVX_DATASET_EVENT(NotifyEvent, AfterCancel)
    RVX_DATASET_EVENT(NotifyEvent, BeforeDelete)
    RVX_DATASET_EVENT(NotifyEvent, AfterDelete)
    RVX_DATASET_EVENT(NotifyEvent, BeforeScroll)
    RVX_DATASET_EVENT(NotifyEvent, AfterScroll)
    RVX_DATASET_EVENT(NotifyEvent, OnCalcFields)
    RVX_DATASET_EVENT(ErrorEvent, OnDeleteError)
    RVX_DATASET_EVENT(ErrorEvent, OnEditError)
    RVX_DATASET_EVENT(NotifyEvent, OnNewRecord)
    RVX_DATASET_EVENT(ErrorEvent, OnPostError)
#undef RVX_DATASET_EVENT
    // Through the dataset's own setter, so that filtering is refreshed.
    DataSet::FilterEvent OnFilterRecord() const;
    void setOnFilterRecord(DataSet::FilterEvent handler);

    // --- the dataset --------------------------------------------------------

    // The dataset is open.
    bool Active() const { return m_dataSet && m_dataSet->Active(); }
    // While the core is being loaded, true is only remembered
    // (StreamedActive) and applied by Loaded. Otherwise a change opens or
    // closes the dataset and sets DataMode to cmBrowse or cmInactive.
    void setActive(bool active);
    // The data source's dataset state.
    DataSetState State();
    // Begin- and end-of-data of the dataset (both true without one).
    bool Bof() const { return !m_dataSet || m_dataSet->Bof(); }
    bool Eof() const { return !m_dataSet || m_dataSet->Eof(); }

    // Record operations: DataMode follows only once the dataset's step has
    // returned.
    void First();
    void Prior();
    void Next();
    void Last();
    void EditRecord();        // cmEdit
    void InsertRecord();      // before the current record; cmInsert
    void AppendRecord();      // after the last (every packet fetched); cmInsert
    void PostRecord();        // every link's OnWriteData, then the post; cmBrowse
    void CancelRecord();      // cmBrowse
    void DeleteRecord();      // the current record; cmBrowse
    void DeleteAllRecords();  // from the first until end of data; cmBrowse
    void BeginQuery();        // every link's OnQueryBegin; cmQuery
    void EndQuery();          // every link's OnQueryEnd; cmBrowse

    // Query by form, as a navigator's Enter query / Execute query / Cancel
    // run it and as a caller without a window uses it.
    // EnterQuery: the dataset's own insert (the template record; no core
    // rights beyond the dataset's, DataMode is not cmInsert), then
    // BeginQuery. Nothing is inserted without a dataset.
    void EnterQuery();
    // ExecuteQuery: under the busy cursor, BuildQuerySQL; SQL cleared (so
    // that the same text closes the dataset too) and set to those lines;
    // the tail lines added, each as one more line; the template cancelled.
    // The busy cursor is gone afterwards, also after an error. Then
    // EndQuery and Open. An error stops the steps where it happens: after
    // one in the first part neither EndQuery nor Open runs (the template is
    // still there to correct while the error came before its cancel).
    void ExecuteQuery(const QStringList &tailLines);
    // The same, with the tail asked for at its step (after the SQL is set,
    // before the template is cancelled): a navigator's OnQueryParam fires
    // there.
    void ExecuteQuery(const std::function<QStringList()> &tailLines);
    // A query that cannot be opened (a text the database refuses, a
    // server gone) keeps its conditions: the dataset is back on the
    // previous SQL with the rows it held (read again only when it held
    // none) and a template holds what was typed, in query mode, to run
    // once more.
    // Leaves query mode without a query: the template cancelled, then
    // EndQuery. Errors of both are swallowed (leaving the mode goes on
    // whatever the template does).
    void CancelQuery();

    // The query-by-form lines: the SQL text up to its first "WHERE" (found
    // without regard to case, anywhere in the text) followed by
    // " WHERE 1=1", then one line for each link whose OnGetQuerySQL gives
    // a condition, in registration order.
    void BuildQuerySQL(StringList &List);

    // Every link's OnCoreNotify, OnUserChange or OnDataSourceChange.
    void NotifyLinks(int Code);
    void NotifyUserChange();
    void NotifyDataSourceChange();

    // Details: none and duplicates are ignored.
    void AddDetail(TZCustomCore *core);
    void RemoveDetail(TZCustomCore *core);
    // Links: none is ignored; the link's Core becomes this core or none.
    void AddDataLink(TCoreDataLink *link);
    void RemoveDataLink(TCoreDataLink *link);

    // Renaming the core (setName, setObjectName) in design mode renames
    // the persistent fields named after it: when the core owns its dataset,
    // every field of it owned by the core's owner whose name is longer than
    // the old core name and begins with it (letter case aside) gets the new
    // name in front instead. A field whose new name would be invalid or
    // taken by another component of its owner keeps its name.

    // Persistent fields are written into a form file as children of the
    // core: only when the core owns its dataset, every field of it whose
    // owner is Root. Fields read back get GetChildParent as their parent:
    // the dataset when the core owns it, else the core.
    virtual void GetChildren(const GetChildProc &Proc, Component *Root);
    virtual Component *GetChildParent();

    // --- the virtual operations, in slot order ------------------------------

    // The SQL changed (base: nothing; the subclass copies it into its dataset).
    virtual void SQLChanged();
    // Restricts a detail to the master's current record and reopens it:
    // the SQL text up to its first "WHERE" (as BuildQuerySQL finds it), then
    // "WHERE 1=1" and one " AND <link field> = <master value>" for each pair
    // of LinkFields and MasterFields, then " " and OnResyncLink's text when
    // it gives one, as the single line of SQL. The values come from the
    // current record of the master's data source (a field the master's
    // dataset has only a definition of is created, owned by that dataset
    // and named after it). Nothing without a master or without both field
    // lists. More link than master fields (EListError), a master field
    // that does not exist, and one a closed master would have to create
    // (EDatabaseError) fail before SQL or the dataset is touched. The busy
    // cursor shows meanwhile and is gone afterwards, also after an error.
    virtual void ResyncLink(TZCustomCore *Master);
    virtual void Open();   // Active := true
    virtual void Close();  // Active := false
    // The flows, depth first over the details (see the file comment).
    virtual void DeleteAll();
    virtual void Save();
    virtual void Delete();
    virtual void Cancel();
    // The update and transaction hooks (base: nothing; HasChanges false).
    virtual bool HasChanges();
    virtual void StartTransaction();
    virtual void Commit();
    virtual void Rollback();
    virtual void ApplyChanges();
    virtual void CancelChanges();
    virtual void SaveDone();
    virtual void TransactSave();
    virtual void TransactDelete();
    // Cancel between its events, then Rollback; an error propagates without
    // the rollback.
    virtual void TransactCancel();

protected:
    // Sets the current dataset (the subclass binds it to the data source
    // and the rest of its settings itself).
    void setCoreDataSet(ClientDataSet *dataSet) { m_dataSet = dataSet; }
    // The dataset; EDatabaseError naming the core when it has none.
    ClientDataSet *requireDataSet() const;

    void Loaded() override;
    void Notification(Component *component, Operation operation) override;

private:
    void fire(const TZCoreEvent &event);
    using Conditions = QList<std::pair<QString, QVariant>>;
    // The template's non-null fields by name.
    Conditions templateConditions() const;
    // The query mode a failed query left, back on `sql` with `conditions`
    // in a new template.
    void restoreQuery(const QStringList &sql, const Conditions &conditions);
    static Field *masterField(TZCustomCore *master, const QString &name);
    void nameChanged(const QString &newName);
    void renamePersistentFields(const QString &oldName, const QString &newName);
    // Every link in registration order; a link that an earlier handler
    // detached (or destroyed) is not reached.
    template <class F>
    void forEachLink(F &&f)
    {
        const QList<TCoreDataLink *> links = m_dataLinks;
        for (TCoreDataLink *link : links)
            if (m_dataLinks.contains(link))
                f(link);
    }

    std::unique_ptr<TCoreDesigner> m_designer;
    bool m_streamedActive = false;
    TCustomUSER *m_user = nullptr;
    ::DataSource *m_dataSource = nullptr;
    ::DataSource *m_internalDataSource = nullptr;  // owned
    StringList *m_sql = nullptr;                   // owned
    QPointer<ClientDataSet> m_dataSet;
    TZCustomCore *m_master = nullptr;
    QString m_masterFields;
    QString m_linkFields;
    std::unique_ptr<TUSERRoleNotify> m_roleNotify;
    TCoreMode m_dataMode = cmInactive;
    QList<TZCustomCore *> m_details;
    QList<TCoreDataLink *> m_dataLinks;
    TSQLScriptEvent m_onSelectRecord;
    TSQLScriptEvent m_onResyncLink;
    TZCoreEvent m_onBeforeSave, m_onAfterSave;
    TZCoreEvent m_onBeforeDelete, m_onAfterDelete;
    TZCoreEvent m_onBeforeCancel, m_onAfterCancel;
    TZCoreEvent m_onBeforeTransactSave, m_onAfterTransactSave, m_onDoneTransactSave;
    TZCoreEvent m_onBeforeTransactDelete, m_onAfterTransactDelete, m_onDoneTransactDelete;
    TZCoreEvent m_onBeforeTransactCancel, m_onAfterTransactCancel, m_onDoneTransactCancel;
    QString m_lastName;  // the name before a rename
};
