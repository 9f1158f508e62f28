#include "datacore/Zt3Core.h"

#include "datacore/SqlText.h"
#include "platform/AppException.h"
#include "platform/FieldLists.h"
#include "platform/Properties.h"
#include "data/DataErrors.h"
#include "data/Field.h"
#include "resources/Messages.h"

#include <QMetaProperty>
#include <QRegularExpression>

namespace {

// Stores `user` into the object's published pointer property "USERMan"
// (found without regard to case) when it has one of a fitting class;
// nothing otherwise. The client query takes the core's user this way.
void assignUserProperty(QObject *object, TCustomUSER *user)
{
    const QMetaProperty p = props::find(object, QStringLiteral("USERMan"));
    if (!p.isValid() || !p.isWritable() || !p.metaType().flags().testFlag(QMetaType::PointerToQObject))
        return;
    const QMetaObject *cls = p.metaType().metaObject();
    // A user of another class is not written, while a null user passes and clears the property.
    if (user && cls && !user->metaObject()->inherits(cls))
        return;
    // The variant is built with the property's own pointer type and copies the pointer from the
    // given address, so the write needs no conversion from QObject pointer.
    QObject *value = user;
    p.write(object, QVariant(p.metaType(), &value));
}

// The platform's rule for component names: an identifier.
bool isValidComponentName(const QString &name)
{
    // ASCII only: "A_1" passes, "1A" and an empty name do not.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return identifier.match(name).hasMatch();
}

} // namespace

// --- TCoreDesigner, TCoreDataLink -------------------------------------------

TCoreDesigner::~TCoreDesigner()
{
    if (OnDestroy)
        OnDestroy(Core);
}

TCoreDataLink::~TCoreDataLink()
{
    // Takes the link off its core's list, which would otherwise keep a pointer to a destroyed
    // link.
    SetCore(nullptr);
}

void TCoreDataLink::SetCore(TZCustomCore *core)
{
    if (core == m_core)
        return;
    // m_core is not set here: RemoveDataLink clears it and AddDataLink stores the new core, so
    // list and pointer change together.
    if (m_core)
        m_core->RemoveDataLink(this);
    if (core)
        core->AddDataLink(this);
}

// --- construction -----------------------------------------------------------

TZCustomCore::TZCustomCore(Component *owner) : QObject(nullptr), Component(this, owner)
{
    m_dataMode = cmInactive;
    m_designer = std::make_unique<TCoreDesigner>(this);
    m_sql = new StringList(this);
    connect(m_sql, &StringList::changed, this, [this] { SQLChanged(); });
    // The core's own source, which steps in whenever no other one is set or the one in use is
    // destroyed.
    m_internalDataSource = new ::DataSource(this);
    m_internalDataSource->setName(QStringLiteral("DataSource"));
    m_dataSource = m_internalDataSource;
    m_roleNotify = std::make_unique<TUSERRoleNotify>();
    // A role that changes under the same user reaches the links the same way as a new user does.
    m_roleNotify->OnChange = [this](TUSERRole *) { NotifyUserChange(); };
    connect(this, &QObject::objectNameChanged, this, [this](const QString &name) { nameChanged(name); });
}

TZCustomCore::~TZCustomCore()
{
    Destroying();
    // Goes first, so that OnDestroy is handed a core whose members still exist.
    m_designer.reset();

    // From here on a change of the text no longer reaches SQLChanged of a half-destroyed core.
    disconnect(m_sql, nullptr, this, nullptr);
    ::DataSource *internal = m_internalDataSource;
    // Both pointers are cleared before the delete, so dataSource() called meanwhile returns null
    // and not the dying source, and setDataSource has nothing to fall back on.
    m_internalDataSource = nullptr;
    if (m_dataSource == internal)
        m_dataSource = nullptr;
    delete internal;
    delete m_sql;
    m_sql = nullptr;

    // RemoveDataLink shortens the list on each turn and clears the link's m_core, so a link that
    // outlives the core does not call back into it.
    while (!m_dataLinks.isEmpty())
        RemoveDataLink(m_dataLinks.last());

    // Leaves the master's list of details, so its next Save or Delete does not reach this core.
    setMaster(nullptr);
    // The role holds a plain pointer to the notifier and has to let go of it before m_roleNotify
    // is freed below.
    if (m_user && m_user->Role())
        m_user->Role()->RemoveNotify(m_roleNotify.get());
    m_user = nullptr;
    m_details.clear();
    m_roleNotify.reset();
}

// --- settings -----------------------------------------------------------------

void TZCustomCore::setUSERMan(TCustomUSER *user)
{
    if (user == m_user)
        return;
    if (m_user) {
        if (m_user->Role())
            m_user->Role()->RemoveNotify(m_roleNotify.get());
        RemoveFreeNotification(m_user);
    }
    // Stored before the role is joined below, because the links called from there are given
    // m_user.
    m_user = user;
    if (m_dataSet)
        assignUserProperty(m_dataSet, user);
    if (user) {
        FreeNotification(user);
        user->Role()->AddNotify(m_roleNotify.get());  // tells the links at once
    }
    // A cleared user has no role that could report the change, so the links hear of it here.
    NotifyUserChange();
}

::DataSource *TZCustomCore::dataSource()
{
    if (!m_dataSource && m_internalDataSource) {
        // Set before the links are told: NotifyDataSourceChange calls dataSource() again and would
        // recurse without end on a null pointer.
        m_dataSource = m_internalDataSource;
        NotifyDataSourceChange();
    }
    return m_dataSource;
}

void TZCustomCore::setDataSource(::DataSource *source)
{
    // Null is let through even when the internal source is in use; that source is then given the
    // dataset again and the links are told.
    if (source && source == m_dataSource)
        return;
    if (m_dataSource && m_dataSource != m_internalDataSource)
        RemoveFreeNotification(m_dataSource);
    m_dataSource = source ? source : m_internalDataSource;
    if (!m_dataSource)
        return;  // the core is going away
    // The dataset belongs to the core's side: whichever source is put in is made to show it.
    m_dataSource->setDataSet(m_dataSet);
    if (m_dataSource != m_internalDataSource)
        FreeNotification(m_dataSource);
    NotifyDataSourceChange();
}

void TZCustomCore::setSQL(const QStringList &lines)
{
    // Compared as joined text, so assigning the same statement leaves an open dataset open.
    if (sqltext::WholeText(m_sql->strings()) == sqltext::WholeText(lines))
        return;
    // Closed before the text is replaced, so SQLChanged finds the dataset closed.
    if (m_dataSet)
        m_dataSet->Close();
    m_sql->assign(lines);
}

void TZCustomCore::setMaster(TZCustomCore *master)
{
    if (master == this || master == m_master)
        return;
    for (TZCustomCore *up = master; up; up = up->m_master)
        if (up == this)
            throw EInvalidOperation(msg(Msg::CoreDetailAsMaster).arg(name(), master->name()));
    if (m_master) {
        m_master->RemoveDetail(this);
        RemoveFreeNotification(m_master);
    }
    m_master = master;
    if (master) {
        master->AddDetail(this);
        FreeNotification(master);
    }
}

void TZCustomCore::setMasterFields(const QString &fields)
{
    if (fields == m_masterFields)
        return;
    // Stored in normalized form, so the test above compares with that and not with the text last
    // passed in.
    m_masterFields = fieldlist::NormalizeFieldList(fields);
}

void TZCustomCore::setLinkFields(const QString &fields)
{
    if (fields == m_linkFields)
        return;
    m_linkFields = fieldlist::NormalizeFieldList(fields);
}

// --- events kept in the data source and the dataset --------------------------

DataSource::NotifyEvent TZCustomCore::OnStateChange()
{
    // The handler lives in the source and not in the core, so it stays behind when setDataSource
    // puts in another source.
    return dataSource() ? dataSource()->OnStateChange : DataSource::NotifyEvent();
}

void TZCustomCore::setOnStateChange(DataSource::NotifyEvent handler)
{
    if (dataSource())
        dataSource()->OnStateChange = std::move(handler);
}

DataSource::DataChangeEvent TZCustomCore::OnDataChange()
{
    return dataSource() ? dataSource()->OnDataChange : DataSource::DataChangeEvent();
}

void TZCustomCore::setOnDataChange(DataSource::DataChangeEvent handler)
{
    if (dataSource())
        dataSource()->OnDataChange = std::move(handler);
}

DataSource::NotifyEvent TZCustomCore::OnUpdateData()
{
    return dataSource() ? dataSource()->OnUpdateData : DataSource::NotifyEvent();
}

void TZCustomCore::setOnUpdateData(DataSource::NotifyEvent handler)
{
    if (dataSource())
        dataSource()->OnUpdateData = std::move(handler);
}

DataSet::FilterEvent TZCustomCore::OnFilterRecord() const
{
    // Reading without a dataset gives an empty handler, whereas setting one throws.
    return m_dataSet ? m_dataSet->OnFilterRecord : DataSet::FilterEvent();
}

void TZCustomCore::setOnFilterRecord(DataSet::FilterEvent handler)
{
    requireDataSet()->setOnFilterRecord(handler);
}

// --- the dataset ----------------------------------------------------------------

ClientDataSet *TZCustomCore::requireDataSet() const
{
    if (!m_dataSet)
        throw EDatabaseError(msg(Msg::CoreNoDataSet).arg(name()));
    return m_dataSet;
}

void TZCustomCore::setActive(bool active)
{
    // While the form is loading, the wish to open is only remembered; Loaded carries it out once
    // the other properties have been read.
    if (isLoading() && active) {
        m_streamedActive = true;
        return;
    }
    if (active == Active())
        return;
    ClientDataSet *ds = requireDataSet();
    ds->setActive(active);
    // Read back from the dataset and not taken from the argument, so the mode follows what really
    // happened.
    m_dataMode = ds->Active() ? cmBrowse : cmInactive;
}

DataSetState TZCustomCore::State()
{
    ::DataSource *source = dataSource();
    return source ? source->State() : dsInactive;
}

void TZCustomCore::First()
{
    requireDataSet()->First();
}

void TZCustomCore::Prior()
{
    requireDataSet()->Prior();
}

void TZCustomCore::Next()
{
    requireDataSet()->Next();
}

void TZCustomCore::Last()
{
    requireDataSet()->Last();
}

void TZCustomCore::EditRecord()
{
    requireDataSet()->Edit();
    // Reached only when Edit has not thrown, so a refused edit leaves the mode as it was. The
    // other record operations keep the same order.
    m_dataMode = cmEdit;
}

void TZCustomCore::InsertRecord()
{
    requireDataSet()->Insert();
    m_dataMode = cmInsert;
}

void TZCustomCore::AppendRecord()
{
    requireDataSet()->Append();
    m_dataMode = cmInsert;
}

void TZCustomCore::PostRecord()
{
    // Links write their pending values into the record first; after Post they would come too late
    // for it. An error in a callback prevents the post.
    forEachLink([](TCoreDataLink *link) {
        if (link->OnWriteData)
            link->OnWriteData(link);
    });
    requireDataSet()->Post();
    m_dataMode = cmBrowse;
}

void TZCustomCore::CancelRecord()
{
    requireDataSet()->Cancel();
    m_dataMode = cmBrowse;
}

void TZCustomCore::DeleteRecord()
{
    requireDataSet()->Delete();
    m_dataMode = cmBrowse;
}

void TZCustomCore::DeleteAllRecords()
{
    ClientDataSet *ds = requireDataSet();
    // The loop has no Next: it relies on Delete taking the current record away and moving to the
    // following one, and an error from Delete ends it early.
    ds->First();
    while (!ds->Eof())
        ds->Delete();
    m_dataMode = cmBrowse;
}

void TZCustomCore::BeginQuery()
{
    // The links are called before the mode changes, so during OnQueryBegin the core still has its
    // former mode; EndQuery likewise leaves cmQuery only after its callbacks.
    forEachLink([](TCoreDataLink *link) {
        if (link->OnQueryBegin)
            link->OnQueryBegin(link);
    });
    m_dataMode = cmQuery;
}

void TZCustomCore::EndQuery()
{
    forEachLink([](TCoreDataLink *link) {
        if (link->OnQueryEnd)
            link->OnQueryEnd(link);
    });
    m_dataMode = cmBrowse;
}

// --- links and details ------------------------------------------------------------

void TZCustomCore::NotifyLinks(int Code)
{
    forEachLink([Code](TCoreDataLink *link) {
        if (link->OnCoreNotify)
            link->OnCoreNotify(link, Code);
    });
}

void TZCustomCore::NotifyUserChange()
{
    forEachLink([this](TCoreDataLink *link) {
        if (link->OnUserChange)
            link->OnUserChange(m_user);
    });
}

void TZCustomCore::NotifyDataSourceChange()
{
    forEachLink([this](TCoreDataLink *link) {
        if (link->OnDataSourceChange)
            link->OnDataSourceChange(dataSource());
    });
}

void TZCustomCore::AddDetail(TZCustomCore *core)
{
    // A detail is listed once, or Save and Delete would run through it twice.
    if (core && !m_details.contains(core))
        m_details.append(core);
}

void TZCustomCore::RemoveDetail(TZCustomCore *core)
{
    m_details.removeAll(core);
}

void TZCustomCore::AddDataLink(TCoreDataLink *link)
{
    if (!link)
        return;
    if (link->m_core && link->m_core != this)
        link->m_core->RemoveDataLink(link);  // a link is on one core at a time
    if (!m_dataLinks.contains(link))
        m_dataLinks.append(link);
    link->m_core = this;
}

void TZCustomCore::RemoveDataLink(TCoreDataLink *link)
{
    if (!link)
        return;
    m_dataLinks.removeAll(link);
    // A link that has moved to another core keeps its pointer to that one.
    if (link->m_core == this)
        link->m_core = nullptr;
}

// --- component steps --------------------------------------------------------------

void TZCustomCore::Loaded()
{
    // Has to come first: as long as isLoading() holds, setActive(true) would only set
    // m_streamedActive again.
    Component::Loaded();
    if (!m_streamedActive)
        return;
    try {
        setActive(true);
    } catch (const std::exception &e) {
        if (!isDesigning())
            throw;
        appexception::showDefault(e);  // the designer goes on loading the form
    }
}

void TZCustomCore::Notification(Component *component, Operation operation)
{
    if (operation == opRemove && component) {
        if (component == m_internalDataSource) {
            // Only while the core itself goes away.
            m_internalDataSource = nullptr;
            if (m_dataSource == component)
                m_dataSource = nullptr;
        } else if (m_dataSource && component == static_cast<Component *>(m_dataSource)) {
            // Cleared first, so setDataSource does not call RemoveFreeNotification on the source
            // that is going away. It then falls back to the internal source, hands it the dataset
            // and tells the links.
            m_dataSource = nullptr;
            if (!isDestroying())
                setDataSource(m_internalDataSource);
        } else if (m_master && component == static_cast<Component *>(m_master)) {
            // No RemoveDetail here, since the master is going away together with its list.
            m_master = nullptr;
        }
        if (m_user && component == static_cast<Component *>(m_user)) {
            // The role may live on after the user, so the notifier is taken off it while it can
            // still be reached.
            if (m_user->Role())
                m_user->Role()->RemoveNotify(m_roleNotify.get());
            m_user = nullptr;
        }
    }
    Component::Notification(component, operation);
}

void TZCustomCore::nameChanged(const QString &newName)
{
    // The signal carries only the new name, so the former one is kept here, also outside the
    // designer.
    const QString oldName = m_lastName;
    m_lastName = newName;
    // A first name is no rename: no field can carry a prefix the core never had.
    if (isDesigning() && !oldName.isEmpty() && oldName != newName)
        renamePersistentFields(oldName, newName);
}

// The designer names a core's persistent fields after the core (CoreAName
// for the field NAME of CoreA); a renamed core takes its fields along.
void TZCustomCore::renamePersistentFields(const QString &oldName, const QString &newName)
{
    // Fields of a dataset that the core does not own are not named after it.
    if (!m_dataSet || m_dataSet->owner() != this)
        return;
    const QList<Field *> fields = m_dataSet->Fields();
    for (Field *field : fields) {
        // Only fields with the same owner as the core are taken along; fields owned by something
        // else keep their names.
        if (field->owner() != owner())
            continue;
        const QString fieldName = field->name();
        // Something must follow the prefix: with the old name CoreA, a field named just CoreA is
        // skipped, while coreaName matches in spite of its case.
        if (fieldName.size() <= oldName.size() || !fieldName.startsWith(oldName, Qt::CaseInsensitive))
            continue;
        // From CoreA to CoreB, the first 5 characters of CoreAName are cut and CoreBName results.
        const QString renamed = newName + fieldName.mid(oldName.size());
        // A name the platform would refuse (invalid, or taken by another
        // component of the same owner) leaves the field as it is.
        if (!isValidComponentName(renamed))
            continue;
        if (Component *taken = field->owner() ? field->owner()->findComponent(renamed) : nullptr;
            taken && taken != field)
            continue;
        field->setName(renamed);
    }
}

void TZCustomCore::GetChildren(const GetChildProc &Proc, Component *Root)
{
    if (!m_dataSet || m_dataSet->owner() != this)
        return;
    const QList<Field *> fields = m_dataSet->Fields();
    // Hands out only the fields that Root owns, not those with another owner.
    for (Field *field : fields)
        if (field->owner() == Root)
            Proc(field);
}

Component *TZCustomCore::GetChildParent()
{
    // Goes with GetChildren: the children it hands out are fields of the dataset, so an owned
    // dataset is their parent.
    if (m_dataSet && m_dataSet->owner() == this)
        return m_dataSet;
    return this;
}

// --- the virtual operations --------------------------------------------------------

void TZCustomCore::fire(const TZCoreEvent &event)
{
    if (event)
        event(this);
}

void TZCustomCore::SQLChanged() {}

void TZCustomCore::Open()
{
    // Goes through setActive, so a call during loading is put off until Loaded as well.
    setActive(true);
}

void TZCustomCore::Close()
{
    setActive(false);
}

void TZCustomCore::DeleteAll()
{
    // A copy, because events fired by the details may add or remove details during the loop.
    const QList<TZCustomCore *> details = m_details;
    for (TZCustomCore *detail : details)
        detail->DeleteAll();
    // Tested after the loop, so an inactive core still passes the call on to its details.
    if (!Active())
        return;
    // An error in any of these steps skips the rest, so the after event and SaveDone stand for a
    // completed deletion.
    fire(m_onBeforeDelete);
    DeleteAllRecords();
    ApplyChanges();
    fire(m_onAfterDelete);
    SaveDone();
}

void TZCustomCore::Save()
{
    const QList<TZCustomCore *> details = m_details;
    for (TZCustomCore *detail : details)
        detail->Save();
    if (!Active())
        return;
    fire(m_onBeforeSave);
    // A record still being edited is posted first, so that ApplyChanges finds it among the
    // changes. In browse state there is nothing to post, and the links' OnWriteData is not called.
    if (isEditState(m_dataSet->State()))
        PostRecord();
    ApplyChanges();
    fire(m_onAfterSave);
    SaveDone();
}

void TZCustomCore::Delete()
{
    // This core loses only its current record, but each detail loses every record of its open
    // dataset, and DeleteAll passes that on to the levels below. Details go first, so no detail
    // record is left without its master in between.
    const QList<TZCustomCore *> details = m_details;
    for (TZCustomCore *detail : details)
        detail->DeleteAll();
    if (!Active())
        return;
    fire(m_onBeforeDelete);
    DeleteRecord();
    ApplyChanges();
    fire(m_onAfterDelete);
    SaveDone();
}

void TZCustomCore::Cancel()
{
    const QList<TZCustomCore *> details = m_details;
    for (TZCustomCore *detail : details)
        detail->Cancel();
    if (!Active())
        return;
    fire(m_onBeforeCancel);
    // The open edit is dropped before CancelChanges takes back what was posted earlier.
    if (isEditState(m_dataSet->State()))
        CancelRecord();
    CancelChanges();
    fire(m_onAfterCancel);
}

bool TZCustomCore::HasChanges()
{
    return false;
}

void TZCustomCore::StartTransaction() {}

void TZCustomCore::Commit() {}

void TZCustomCore::Rollback() {}

void TZCustomCore::ApplyChanges() {}

void TZCustomCore::CancelChanges() {}

void TZCustomCore::SaveDone() {}

// Every error between the start and the commit is followed by the rollback
// and passed on, whatever its class: a failed save never ends as a success.
void TZCustomCore::TransactSave()
{
    // Outside the try block: when the start itself fails, there is nothing to roll back.
    StartTransaction();
    try {
        fire(m_onBeforeTransactSave);
        Save();
        // Fired before the commit, so an error thrown by its handler still undoes the whole save.
        fire(m_onAfterTransactSave);
        Commit();
    } catch (...) {
        Rollback();
        throw;
    }
    // Comes after the commit, so an error in this handler reaches the caller but no longer undoes
    // the save.
    fire(m_onDoneTransactSave);
}

void TZCustomCore::TransactDelete()
{
    // Same order as TransactSave: everything up to the commit can be rolled back, the done event
    // cannot.
    StartTransaction();
    try {
        fire(m_onBeforeTransactDelete);
        Delete();
        fire(m_onAfterTransactDelete);
        Commit();
    } catch (...) {
        Rollback();
        throw;
    }
    fire(m_onDoneTransactDelete);
}

void TZCustomCore::TransactCancel()
{
    // Starts no transaction of its own; Rollback comes after the local changes of this core and
    // its details have been dropped.
    fire(m_onBeforeTransactCancel);
    Cancel();
    fire(m_onAfterTransactCancel);
    Rollback();
    fire(m_onDoneTransactCancel);
}
