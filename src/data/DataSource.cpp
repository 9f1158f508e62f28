#include "data/DataSource.h"

#include "data/DataSet.h"

#include <QPointer>

DataSource::DataSource(Component *owner) : Component(this, owner) {}

DataSource::~DataSource()
{
    Destroying();
    if (m_dataSet)
        m_dataSet->removeDataSource(this);
    m_dataSet = nullptr;
    while (!m_links.isEmpty()) {
        DataLink *link = m_links.takeFirst();
        link->m_dataSource = nullptr;
        link->updateState();
    }
}

void DataSource::setDataSet(DataSet *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    if (m_dataSet)
        m_dataSet->removeDataSource(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->addDataSource(this);
    const DataSetState before = m_state;
    updateState();
    // From one open dataset to another the state may stay the same; the
    // links show another dataset's fields and record now all the same.
    if (m_state == before && m_state != dsInactive)
        DataEvent(deLayoutChange, nullptr);
}

void DataSource::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    updateState();
}

void DataSource::Edit()
{
    if (m_autoEdit && m_state == dsBrowse && m_dataSet)
        m_dataSet->Edit();
}

void DataSource::updateState()
{
    const DataSetState state = m_enabled && m_dataSet ? m_dataSet->State() : dsInactive;
    if (state == m_state)
        return;
    const DataSetState prior = m_state;
    m_state = state;
    QPointer<DataSource> alive(this);
    notifyLinks(deUpdateState, nullptr);
    if (!alive || isDestroying())
        return;
    if (OnStateChange)
        OnStateChange(this);
    if (alive && prior == dsInactive && OnDataChange)
        OnDataChange(this, nullptr);
}

void DataSource::DataEvent(::DataEvent event, Field *field)
{
    if (event == deUpdateState) {
        updateState();
        return;
    }
    if (m_state == dsInactive && event != dePropertyChange)
        return;
    QPointer<DataSource> alive(this);
    notifyLinks(event, field);
    if (!alive)
        return;
    switch (event) {
    case deFieldChange:
        if (OnDataChange)
            OnDataChange(this, field);
        break;
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
        if (OnDataChange)
            OnDataChange(this, nullptr);
        break;
    case deUpdateRecord:
        if (OnUpdateData)
            OnUpdateData(this);
        break;
    default:
        break;
    }
}

void DataSource::notifyLinks(::DataEvent event, Field *field)
{
    const QList<DataLink *> links = m_links;
    QPointer<DataSource> alive(this);
    for (DataLink *link : links) {
        if (!alive)
            return;
        if (m_links.contains(link))
            link->DataEvent(event, field);
    }
}

void DataSource::addLink(DataLink *link)
{
    if (!m_links.contains(link))
        m_links.append(link);
}

void DataSource::removeLink(DataLink *link)
{
    m_links.removeAll(link);
}

DataLink::~DataLink()
{
    if (m_destroyedFlag)
        *m_destroyedFlag = true;
    if (m_dataSource)
        m_dataSource->removeLink(this);
}

template <class F>
bool DataLink::notify(F &&f, bool updating)
{
    // Restores the outer state on the way out, also on an exception, unless
    // the link was destroyed meanwhile (its destructor sets the flag).
    struct Scope {
        DataLink *link;
        bool *outer;
        bool outerUpdating;
        bool destroyed = false;
        ~Scope()
        {
            if (destroyed) {
                if (outer)
                    *outer = true;
                return;
            }
            link->m_destroyedFlag = outer;
            link->m_updating = outerUpdating;
        }
    } scope{this, m_destroyedFlag, m_updating};
    m_destroyedFlag = &scope.destroyed;
    m_updating = m_updating || updating;
    f();
    return !scope.destroyed;
}

void DataLink::setDataSource(DataSource *source)
{
    if (source == m_dataSource)
        return;
    if (m_dataSource)
        m_dataSource->removeLink(this);
    m_dataSource = source;
    if (m_dataSource)
        m_dataSource->addLink(this);
    updateState();
}

DataSet *DataLink::dataSet() const
{
    return m_dataSource ? m_dataSource->dataSet() : nullptr;
}

void DataLink::setReadOnly(bool on)
{
    if (on == m_readOnly)
        return;
    m_readOnly = on;
    updateState();
}

bool DataLink::Edit()
{
    if (!m_readOnly && m_dataSource)
        m_dataSource->Edit();
    return m_editing;
}

void DataLink::DataSetScrolled(int distance)
{
    Q_UNUSED(distance);
    DataSetChanged();
}

void DataLink::updateState()
{
    const bool active = m_dataSource && m_dataSource->State() != dsInactive;
    const bool editing = active && isEditState(m_dataSource->State()) && !m_readOnly;
    if (active != m_active) {
        m_active = active;
        if (!notify([this] { ActiveChanged(); }))
            return;
    }
    if (editing != m_editing) {
        m_editing = editing;
        notify([this] { EditingChanged(); });
    }
}

void DataLink::DataEvent(::DataEvent event, Field *field)
{
    switch (event) {
    case deUpdateState:
        updateState();
        break;
    case deFieldChange:
    case deRecordChange:
        if (!m_updating)
            notify([this, field] { RecordChanged(field); });
        break;
    case deDataSetChange:
        notify([this] { DataSetChanged(); });
        break;
    case deDataSetScroll:
        notify([this] { DataSetScrolled(0); });
        break;
    case deLayoutChange:
        notify([this] { LayoutChanged(); });
        break;
    case deUpdateRecord:
        notify([this] { UpdateData(); }, true);
        break;
    case deCheckBrowseMode:
        notify([this] { CheckBrowseMode(); });
        break;
    case deFocusControl:
        notify([this, field] { FocusControl(field); });
        break;
    case dePropertyChange:
        notify([this] { PropertyChanged(); });
        break;
    }
}
