#include "navigator/NavDataLinks.h"

#include "navigator/NavigatorLogic.h"
#include "platform/Exceptions.h"
#include "data/ClientDataSet.h"
#include "data/Field.h"
#include "resources/Messages.h"

// --- NavDataSetView ------------------------------------------------------------

bool NavDataSetView::active() const
{
    const DataSet *ds = target();
    return ds && ds->Active();
}

bool NavDataSetView::editing() const
{
    const DataSet *ds = target();
    return ds && isEditState(ds->State());
}

bool NavDataSetView::canModify() const
{
    const DataSet *ds = target();
    return ds && ds->Active() && ds->CanModify();
}

// Without an open dataset both bof and eof are true, so there is nowhere to move in either
// direction.
bool NavDataSetView::bof() const
{
    const DataSet *ds = target();
    return !ds || !ds->Active() || ds->Bof();
}

bool NavDataSetView::eof() const
{
    const DataSet *ds = target();
    return !ds || !ds->Active() || ds->Eof();
}

namespace {

NavDataState navState(DataSetState state)
{
    switch (state) {
    case dsInactive: return NavDataState::Inactive;
    case dsBrowse: return NavDataState::Browse;
    case dsEdit: return NavDataState::Edit;
    case dsInsert: return NavDataState::Insert;
    default: return NavDataState::Other;
    }
}

} // namespace

NavDataState NavDataSetView::state() const
{
    const DataSet *ds = target();
    return navState(ds ? ds->State() : dsInactive);
}

// The dataset's own flag counts only while a record is being edited or inserted; in any other
// state the answer is false.
bool NavDataSetView::modified() const
{
    const DataSet *ds = target();
    return ds && isEditState(ds->State()) && ds->Modified();
}

int NavDataSetView::fieldCount() const
{
    const DataSet *ds = target();
    return ds ? ds->fieldCount() : 0;
}

// The index must not be negative, as only the upper bound is tested: with 3 fields, index 2 reads
// the last one and index 3 gives an invalid QVariant.
QVariant NavDataSetView::fieldValue(int index) const
{
    const DataSet *ds = target();
    return ds && index < ds->fieldCount() ? ds->field(index)->value() : QVariant();
}

// A write past the last field, or without a dataset, is dropped silently.
void NavDataSetView::setFieldValue(int index, const QVariant &value)
{
    if (DataSet *ds = target(); ds && index < ds->fieldCount())
        ds->field(index)->setValue(value);
}

int NavDataSetView::recNo() const
{
    const DataSet *ds = target();
    return ds && ds->Active() ? ds->RecNo() : 0;
}

int NavDataSetView::recordCount() const
{
    const DataSet *ds = target();
    return ds && ds->Active() ? ds->RecordCount() : 0;
}

// Only a ClientDataSet is asked about packets; any other dataset, a closed one or none counts as
// completely fetched.
bool NavDataSetView::allFetched() const
{
    const auto *cds = qobject_cast<const ClientDataSet *>(target());
    return !cds || !cds->Active() || cds->AllFetched();
}

// The guard mirrors allFetched, so 0 also stands for having nothing to ask.
int NavDataSetView::fetchNextPacket()
{
    auto *cds = qobject_cast<ClientDataSet *>(target());
    return cds && cds->Active() && !cds->AllFetched() ? cds->GetNextPacket() : 0;
}

// --- TBtnNavDataLink -----------------------------------------------------------

TBtnNavDataLink::TBtnNavDataLink(NavigatorLogic *navigator)
    : NavDataSetView([this] { return DataLink::dataSet(); }), m_navigator(navigator)
{
}

TBtnNavDataLink::~TBtnNavDataLink()
{
    // The handlers below test this pointer first and do nothing once it is null.
    m_navigator = nullptr;
}

void TBtnNavDataLink::ActiveChanged()
{
    if (m_navigator)
        m_navigator->UpdateButtons();
}

void TBtnNavDataLink::DataSetChanged()
{
    if (m_navigator)
        m_navigator->UpdateNavButtons();
}

void TBtnNavDataLink::EditingChanged()
{
    if (m_navigator)
        m_navigator->UpdateEditButtons();
}

// --- NavCoreLink ---------------------------------------------------------------

NavCoreLink::NavCoreLink(Component *owner)
    : m_link(owner),
      m_source([this]() -> DataSet * {
          // Looked up on each call; a core in destruction is not asked for its data source, and
          // the view then reads as closed.
          TZCustomCore *c = core();
          return c && !c->isDestroying() && c->dataSource() ? c->dataSource()->dataSet() : nullptr;
      }),
      m_dataSet([this]() -> DataSet * {
          TZCustomCore *c = core();
          return c && !c->isDestroying() ? c->dataSet() : nullptr;
      })
{
}

TZCustomCore *NavCoreLink::live() const
{
    TZCustomCore *c = core();
    if (!c || c->isDestroying())
        throw EInvalidOperation(msg(Msg::NavNoCore));
    return c;
}

// Never null, even without a core. The view belongs to this link and must not outlive it.
NavDataSource *NavCoreLink::dataSource() const
{
    return &m_source;
}

NavDataSource *NavCoreLink::dataSet() const
{
    return &m_dataSet;
}

// Unlike state and hasChanges, this throws when there is no usable core.
bool NavCoreLink::hasMaster() const
{
    return live()->Master();
}

NavDataState NavCoreLink::state() const
{
    TZCustomCore *c = core();
    return navState(c && !c->isDestroying() ? c->State() : dsInactive);
}

bool NavCoreLink::hasChanges() const
{
    TZCustomCore *c = core();
    return c && !c->isDestroying() && c->HasChanges();
}

bool NavCoreLink::detailsHoldChanges() const
{
    TZCustomCore *c = core();
    if (!c || c->isDestroying())
        return false;
    for (TZCustomCore *detail : c->Details())
        if (!detail->isDestroying() && detail->HasChanges())
            return true;
    return false;
}

void NavCoreLink::First() { live()->First(); }
void NavCoreLink::Prior() { live()->Prior(); }
void NavCoreLink::Next() { live()->Next(); }
void NavCoreLink::Last() { live()->Last(); }
void NavCoreLink::InsertRecord() { live()->InsertRecord(); }
void NavCoreLink::EditRecord() { live()->EditRecord(); }
void NavCoreLink::PostRecord() { live()->PostRecord(); }
void NavCoreLink::NotifyLinks(int code) { live()->NotifyLinks(code); }
void NavCoreLink::Delete() { live()->Delete(); }
void NavCoreLink::TransactDelete() { live()->TransactDelete(); }
void NavCoreLink::Save() { live()->Save(); }
void NavCoreLink::TransactSave() { live()->TransactSave(); }
void NavCoreLink::Cancel() { live()->Cancel(); }
void NavCoreLink::TransactCancel() { live()->TransactCancel(); }
void NavCoreLink::EnterQuery() { live()->EnterQuery(); }
void NavCoreLink::CancelQuery() { live()->CancelQuery(); }

void NavCoreLink::ExecuteQuery(const std::function<QStringList()> &tailLines)
{
    live()->ExecuteQuery(tailLines);
}

bool NavCoreLink::inQuery() const
{
    TZCustomCore *c = core();
    return c && !c->isDestroying() && c->DataMode() == cmQuery;
}

// An empty result means that no role is known, which differs from a role with rights 0. The number
// is cut to eight bits: 255 stays 255, 256 becomes 0.
std::optional<quint8> NavCoreLink::userRights() const
{
    TZCustomCore *c = core();
    if (!c || c->isDestroying() || !c->USERMan() || !c->USERMan()->Role())
        return std::nullopt;
    return quint8(c->USERMan()->Role()->Rights().toInt());
}

// --- NavLinks --------------------------------------------------------------------

NavLinks::NavLinks(NavigatorLogic *navigator) : QObject(nullptr), Component(this, nullptr), m_dataLink(navigator),
    m_coreLink(this)
{
}

NavLinks::~NavLinks()
{
    // Marks this component as going first, so that Notification ignores removals arriving from
    // here on.
    Destroying();
    removed = nullptr;
    if (m_core)
        RemoveFreeNotification(m_core);
    if (m_source)
        RemoveFreeNotification(m_source);
    m_dataLink.setDataSource(nullptr);
    m_coreLink.link().SetCore(nullptr);
}

// Rebinding the same core returns early; otherwise the old core's notification is withdrawn before
// the new one is registered. Null just unbinds.
void NavLinks::setCore(TZCustomCore *core)
{
    if (core == m_core)
        return;
    if (m_core)
        RemoveFreeNotification(m_core);
    m_core = core;
    m_coreLink.link().SetCore(core);
    if (core)
        FreeNotification(core);
}

void NavLinks::setDataSource(::DataSource *source)
{
    if (source == m_source)
        return;
    if (m_source)
        RemoveFreeNotification(m_source);
    m_source = source;
    m_dataLink.setDataSource(source);
    if (source)
        FreeNotification(source);
}

void NavLinks::Notification(Component *component, Operation operation)
{
    if (operation == opRemove && component && !isDestroying()) {
        // The component is mid-destruction: only compare, never call it.
        if (m_source && component == static_cast<Component *>(m_source)) {
            // Cleared directly, since setDataSource would call RemoveFreeNotification on the dying
            // component. Pointer and link are both reset before the callback, so a handler asking
            // for the data source already gets null.
            m_source = nullptr;
            m_dataLink.setDataSource(nullptr);
            if (removed)
                removed(false);
        } else if (m_core && component == static_cast<Component *>(m_core)) {
            m_core = nullptr;
            m_coreLink.link().SetCore(nullptr);
            if (removed)
                removed(true);
        }
    }
    Component::Notification(component, operation);
}
