#include "data/DataSet.h"

#include "platform/Exceptions.h"
#include "data/DataSource.h"
#include "data/Field.h"
#include "resources/Messages.h"

DataSet::DataSet(Component *owner) : Component(this, owner), m_fieldDefs(this) {}

DataSet::~DataSet()
{
    Destroying();
    // A subclass closes in its own destructor (its store is gone by now);
    // what is left here is only to let go of the others.
    m_state = dsInactive;
    const QList<DataSource *> sources = m_dataSources;
    for (DataSource *source : sources)
        source->setDataSet(nullptr);
    const QList<Field *> fields = m_fields;
    for (Field *field : fields) {
        field->m_dataSet = nullptr;
        field->m_fieldNo = 0;
    }
    m_fields.clear();
}

void DataSet::setActive(bool on)
{
    if (isLoading()) {
        m_streamedActive = on;
        return;
    }
    if (on == Active())
        return;
    if (on)
        doOpen();
    else
        doClose();
}

void DataSet::Loaded()
{
    Component::Loaded();
    if (m_streamedActive) {
        m_streamedActive = false;
        setActive(true);
    }
}

void DataSet::doOpen()
{
    DoBeforeOpen();
    try {
        OpenCursor();
    } catch (...) {
        CloseCursor();
        throw;
    }
    m_recIndex = InternalRecordCount() > 0 ? 0 : -1;
    m_bof = true;
    m_eof = m_recIndex < 0;
    setState(dsBrowse);
    calculateFields();
    DoAfterOpen();
    if (!IsEmpty())
        DoAfterScroll();
}

void DataSet::doClose()
{
    const bool events = !isDestroying();
    if (events)
        DoBeforeClose();
    m_editBuffer.clear();
    setState(dsInactive);
    CloseCursor();
    m_recIndex = -1;
    m_bof = m_eof = true;
    m_modified = false;
    if (events)
        DoAfterClose();
}

void DataSet::OpenCursor()
{
    InternalOpen();
    bindFields();
}

void DataSet::CloseCursor()
{
    InternalClose();
    unbindFields();
}

void DataSet::bindFields()
{
    if (m_fields.isEmpty()) {
        for (int i = 0; i < m_fieldDefs.count(); ++i) {
            Field *field = m_fieldDefs[i].CreateField(this);
            field->m_defaultField = true;
        }
    }
    int calc = 0;
    for (Field *field : std::as_const(m_fields)) {
        if (field->m_kind == fkCalculated) {
            field->m_calcIndex = calc++;
            continue;
        }
        const int i = m_fieldDefs.IndexOf(field->FieldName());
        if (i < 0)
            throw EDatabaseError(msg(Msg::FieldNotFound).arg(field->FieldName()));
        field->m_fieldNo = i + 1;
        if (field->m_dataType == ftUnknown)
            field->m_dataType = m_fieldDefs[i].DataType;
    }
    m_calcValues = QVariantList(calc);
}

void DataSet::unbindFields()
{
    const QList<Field *> fields = m_fields;
    for (Field *field : fields) {
        if (field->m_defaultField)
            delete field;
        else {
            field->m_fieldNo = 0;
            field->m_calcIndex = -1;
        }
    }
    m_calcValues.clear();
}

void DataSet::setState(DataSetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    m_modified = false;
    DataEvent(deUpdateState);
}

void DataSet::checkActive() const
{
    if (m_state == dsInactive)
        throw EDatabaseError(msg(Msg::DataSetClosed));
}

bool DataSet::CanModify() const
{
    return !m_readOnly && InternalCanModify();
}

void DataSet::checkCanModify() const
{
    if (!CanModify())
        throw EDatabaseError(msg(Msg::DataSetReadOnly));
}

void DataSet::setReadOnly(bool on)
{
    m_readOnly = on;
}

int DataSet::RecNo() const
{
    return Active() && m_recIndex >= 0 ? m_recIndex + 1 : 0;
}

void DataSet::setRecNo(int recNo)
{
    checkActive();
    if (recNo >= 1 && recNo != RecNo())
        MoveBy(recNo - RecNo());
}

int DataSet::RecordCount() const
{
    return Active() ? InternalRecordCount() : 0;
}

bool DataSet::IsEmpty() const
{
    return !Active() || (InternalRecordCount() == 0 && m_state != dsInsert);
}

QVariant DataSet::RecordFieldValue(int index, const Field *field) const
{
    if (!Active() || !field || field->m_dataSet != this || field->m_kind != fkData)
        return QVariant();
    const int column = field->m_fieldNo - 1;
    if (column < 0 || index < 0 || index >= InternalRecordCount())
        return QVariant();
    return RecordValue(index, column);
}

int DataSet::countReaching(int index)
{
    int count = InternalRecordCount();
    while (index >= count && FetchMore())
        count = InternalRecordCount();
    return count;
}

bool DataSet::ensureIndex(int index)
{
    return index < countReaching(index);
}

void DataSet::scrolled()
{
    // Nothing to compute or tell for a dataset read by code alone (a scan).
    if (!m_calcValues.isEmpty() || OnCalcFields)
        calculateFields();
    if (!m_dataSources.isEmpty())
        DataEvent(deDataSetScroll);
}

void DataSet::First()
{
    checkActive();
    CheckBrowseMode();
    DoBeforeScroll();
    m_recIndex = ensureIndex(0) ? 0 : -1;
    m_bof = true;
    m_eof = m_recIndex < 0;
    scrolled();
    DoAfterScroll();
}

void DataSet::Last()
{
    checkActive();
    CheckBrowseMode();
    DoBeforeScroll();
    while (FetchMore()) {
    }
    m_recIndex = InternalRecordCount() - 1;
    m_eof = true;
    m_bof = m_recIndex < 0;
    scrolled();
    DoAfterScroll();
}

int DataSet::MoveBy(int distance)
{
    checkActive();
    if (isEditState(m_state) || !m_dataSources.isEmpty())
        CheckBrowseMode();
    DoBeforeScroll();
    int moved = 0;
    if (distance > 0) {
        const int target = m_recIndex + distance;
        const int reached = std::min(target, countReaching(target) - 1);
        moved = std::max(reached - m_recIndex, 0);
        m_recIndex += moved;
        if (moved > 0)
            m_bof = false;
        m_eof = moved < distance;
    } else if (distance < 0) {
        const int reached = std::max(m_recIndex + distance, std::min(m_recIndex, 0));
        moved = reached - m_recIndex;
        m_recIndex = reached;
        if (moved < 0)
            m_eof = false;
        m_bof = moved > distance;
    }
    scrolled();
    DoAfterScroll();
    return moved;
}

void DataSet::CheckBrowseMode()
{
    checkActive();
    DataEvent(deCheckBrowseMode);
    if (isEditState(m_state)) {
        UpdateRecord();
        if (m_modified)
            Post();
        else
            Cancel();
    }
}

void DataSet::UpdateRecord()
{
    if (!isEditState(m_state))
        throw EDatabaseError(msg(Msg::NotEditing));
    DataEvent(deUpdateRecord);
}

void DataSet::runStep(ErrorEvent &handler, const std::function<void()> &step)
{
    for (;;) {
        try {
            step();
            return;
        } catch (EDatabaseError &e) {
            if (!handler)
                throw;
            DataAction action = daFail;
            handler(this, e, action);
            if (action == daFail)
                throw;
            if (action == daAbort)
                Abort();
        }
    }
}

void DataSet::Edit()
{
    if (isEditState(m_state))
        return;
    checkActive();
    if (InternalRecordCount() == 0) {
        Insert();
        return;
    }
    CheckBrowseMode();
    checkCanModify();
    DoBeforeEdit();
    runStep(OnEditError, [this] { InternalEdit(m_recIndex); });
    QVariantList values;
    values.reserve(m_fieldDefs.count());
    for (int c = 0; c < m_fieldDefs.count(); ++c)
        values.append(RecordValue(m_recIndex, c));
    m_editBuffer = std::move(values);
    setState(dsEdit);
    calculateFields();
    DataEvent(deRecordChange);
    DoAfterEdit();
}

void DataSet::Insert()
{
    beginInsertAppend(false);
}

void DataSet::Append()
{
    beginInsertAppend(true);
}

void DataSet::beginInsertAppend(bool append)
{
    checkActive();
    CheckBrowseMode();
    checkCanModify();
    DoBeforeInsert();
    DoBeforeScroll();
    if (append) {
        while (FetchMore()) {
        }
        m_recIndex = InternalRecordCount();
    } else {
        m_recIndex = std::max(m_recIndex, 0);
    }
    m_editBuffer = QVariantList(m_fieldDefs.count());
    m_bof = false;
    m_eof = append;
    setState(dsInsert);
    try {
        DoOnNewRecord();
    } catch (...) {
        m_editBuffer.clear();
        m_recIndex = std::min(m_recIndex, InternalRecordCount() - 1);
        m_bof = m_eof = InternalRecordCount() == 0;
        setState(dsBrowse);
        calculateFields();
        DataEvent(deDataSetChange);
        throw;
    }
    m_modified = false;
    calculateFields();
    DataEvent(deDataSetChange);
    DoAfterInsert();
    DoAfterScroll();
}

void DataSet::checkRequiredFields()
{
    for (Field *field : std::as_const(m_fields)) {
        if (field->m_kind == fkData && field->Required() && !field->ReadOnly() && field->isNull()) {
            DataEvent(deFocusControl, field);
            throw EDatabaseError(msg(Msg::FieldRequired).arg(field->FieldName()));
        }
    }
}

void DataSet::Post()
{
    checkActive();
    UpdateRecord();
    DataEvent(deCheckBrowseMode);
    DoBeforePost();
    const bool inserting = m_state == dsInsert;
    runStep(OnPostError, [this, inserting] {
        checkRequiredFields();
        InternalPost(inserting, m_recIndex, m_editBuffer);
    });
    m_editBuffer.clear();
    // A record the filter does not let through has left the cursor.
    m_recIndex = std::min(m_recIndex, InternalRecordCount() - 1);
    if (InternalRecordCount() == 0)
        m_bof = m_eof = true;
    setState(dsBrowse);
    calculateFields();
    DataEvent(deDataSetChange);
    DoAfterPost();
}

void DataSet::Cancel()
{
    if (!isEditState(m_state))
        return;
    DataEvent(deCheckBrowseMode);
    DoBeforeCancel();
    const bool inserting = m_state == dsInsert;
    m_editBuffer.clear();
    if (inserting) {
        m_recIndex = std::min(m_recIndex, InternalRecordCount() - 1);
        m_bof = m_eof = InternalRecordCount() == 0;
    }
    setState(dsBrowse);
    calculateFields();
    DataEvent(deDataSetChange);
    DoAfterCancel();
}

void DataSet::Delete()
{
    checkActive();
    if (m_state == dsInsert) {
        Cancel();
        return;
    }
    if (InternalRecordCount() == 0)
        throw EDatabaseError(msg(Msg::DataSetEmpty));
    checkCanModify();
    DataEvent(deCheckBrowseMode);
    DoBeforeDelete();
    DoBeforeScroll();
    runStep(OnDeleteError, [this] { InternalDelete(m_recIndex); });
    m_editBuffer.clear();
    if (!ensureIndex(m_recIndex))
        m_recIndex = InternalRecordCount() - 1;
    m_bof = m_eof = InternalRecordCount() == 0;
    setState(dsBrowse);
    calculateFields();
    DataEvent(deDataSetChange);
    DoAfterDelete();
    DoAfterScroll();
}

Field *DataSet::field(int index) const
{
    if (index < 0 || index >= fieldCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_fields.at(index);
}

Field *DataSet::FindField(const QString &name) const
{
    for (Field *field : m_fields)
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field;
    return nullptr;
}

Field *DataSet::FieldByName(const QString &name) const
{
    if (Field *field = FindField(name))
        return field;
    throw EDatabaseError(msg(Msg::FieldNotFound).arg(name));
}

void DataSet::addField(Field *field)
{
    if (FindField(field->FieldName()) && !field->FieldName().isEmpty())
        throw EDatabaseError(msg(Msg::DuplicateFieldName).arg(field->FieldName()));
    int column = -1;
    if (Active()) {
        // Only a column the open cursor delivers can join it; calculated
        // values are laid out at open.
        if (field->m_kind != fkData)
            throw EDatabaseError(msg(Msg::DataSetOpen));
        column = m_fieldDefs.IndexOf(field->FieldName());
        if (column < 0)
            throw EDatabaseError(msg(Msg::FieldNotFound).arg(field->FieldName()));
    }
    m_fields.append(field);
    field->m_dataSet = this;
    if (column >= 0) {
        field->m_fieldNo = column + 1;
        if (field->m_dataType == ftUnknown)
            field->m_dataType = m_fieldDefs[column].DataType;
        DataEvent(deLayoutChange);
    }
}

void DataSet::removeField(Field *field)
{
    m_fields.removeAll(field);
    field->m_dataSet = nullptr;
    field->m_fieldNo = 0;
    field->m_calcIndex = -1;
}

void DataSet::setFiltered(bool on)
{
    if (on == m_filtered)
        return;
    if (Active())
        CheckBrowseMode();
    m_filtered = on;
    if (Active()) {
        FilterChanged();
        First();
    }
}

void DataSet::setOnFilterRecord(const FilterEvent &handler)
{
    if (Active() && m_filtered)
        CheckBrowseMode();
    OnFilterRecord = handler;
    if (Active() && m_filtered) {
        FilterChanged();
        First();
    }
}

bool DataSet::RecordAccepted(const QVariant *values)
{
    if (!m_filtered || !OnFilterRecord)
        return true;
    bool accept = true;
    const DataSetState saved = m_state;
    const QVariant *savedValues = m_filterValues;
    m_filterValues = values;
    m_state = dsFilter;
    try {
        OnFilterRecord(this, accept);
    } catch (...) {
        m_state = saved;
        m_filterValues = savedValues;
        throw;
    }
    m_state = saved;
    m_filterValues = savedValues;
    return accept;
}

void DataSet::Resync(int index)
{
    const int count = InternalRecordCount();
    m_recIndex = count == 0 ? -1 : std::clamp(index, 0, count - 1);
    if (count == 0)
        m_bof = m_eof = true;
    calculateFields();
    DataEvent(deDataSetChange);
}

void DataSet::calculateFields()
{
    if (m_calcValues.isEmpty() && !OnCalcFields)
        return;
    for (QVariant &v : m_calcValues)
        v = QVariant();
    if (m_state == dsInactive || (m_recIndex < 0 && !isEditState(m_state)))
        return;
    m_calcSavedState = m_state;
    m_state = dsCalcFields;
    try {
        DoOnCalcFields();
    } catch (...) {
        m_state = m_calcSavedState;
        throw;
    }
    m_state = m_calcSavedState;
}

QVariant DataSet::fieldData(const Field *field) const
{
    if (field->m_kind == fkCalculated)
        return field->m_calcIndex >= 0 && field->m_calcIndex < m_calcValues.size() ? m_calcValues.at(field->m_calcIndex)
                                                                                 : QVariant();
    const int column = field->m_fieldNo - 1;
    if (column < 0)
        return QVariant();
    DataSetState state = m_state;
    if (state == dsCalcFields)
        state = m_calcSavedState;
    switch (state) {
    case dsFilter:
        return m_filterValues ? m_filterValues[column] : QVariant();
    case dsEdit:
    case dsInsert:
        return m_editBuffer.at(column);
    case dsBrowse:
        return m_recIndex >= 0 ? RecordValue(m_recIndex, column) : QVariant();
    default:
        return QVariant();
    }
}

void DataSet::setFieldData(Field *field, const QVariant &value)
{
    if (field->m_kind == fkCalculated) {
        if (m_state != dsCalcFields || field->m_calcIndex < 0)
            throw EDatabaseError(msg(Msg::NotEditing));
        m_calcValues[field->m_calcIndex] = Field::convert(field->DataType(), value, field->FieldName());
        return;
    }
    if (!isEditState(m_state))
        throw EDatabaseError(msg(Msg::NotEditing));
    if (field->ReadOnly())
        throw EDatabaseError(msg(Msg::FieldReadOnly).arg(field->FieldName()));
    const int column = field->m_fieldNo - 1;
    if (column < 0)
        throw EDatabaseError(msg(Msg::FieldNotFound).arg(field->FieldName()));
    QVariant converted = Field::convert(field->DataType(), value, field->FieldName());
    QVariant previous = std::exchange(m_editBuffer[column], std::move(converted));
    if (field->OnValidate) {
        try {
            field->OnValidate(field);
        } catch (...) {
            m_editBuffer[column] = std::move(previous);
            throw;
        }
    }
    m_modified = true;
    calculateFields();
    DataEvent(deFieldChange, field);
    if (field->OnChange)
        field->OnChange(field);
}

QVariant DataSet::oldFieldData(const Field *field) const
{
    const int column = field->m_fieldNo - 1;
    if (column < 0 || m_state == dsInsert || m_recIndex < 0 || m_state == dsInactive)
        return QVariant();
    return InternalOldValue(m_recIndex, column);
}

QVariant DataSet::InternalOldValue(int index, int column) const
{
    return RecordValue(index, column);
}

void DataSet::DataEvent(::DataEvent event, Field *field)
{
    if (m_dataSources.isEmpty())
        return;  // a dataset read by code alone: nothing to copy or tell
    const QList<DataSource *> sources = m_dataSources;
    for (DataSource *source : sources)
        if (m_dataSources.contains(source))
            source->DataEvent(event, field);
}

void DataSet::addDataSource(DataSource *source)
{
    if (!m_dataSources.contains(source))
        m_dataSources.append(source);
}

void DataSet::removeDataSource(DataSource *source)
{
    m_dataSources.removeAll(source);
}

void DataSet::DoBeforeOpen() { if (BeforeOpen) BeforeOpen(this); }
void DataSet::DoAfterOpen() { if (AfterOpen) AfterOpen(this); }
void DataSet::DoBeforeClose() { if (BeforeClose) BeforeClose(this); }
void DataSet::DoAfterClose() { if (AfterClose) AfterClose(this); }
void DataSet::DoBeforeInsert() { if (BeforeInsert) BeforeInsert(this); }
void DataSet::DoAfterInsert() { if (AfterInsert) AfterInsert(this); }
void DataSet::DoBeforeEdit() { if (BeforeEdit) BeforeEdit(this); }
void DataSet::DoAfterEdit() { if (AfterEdit) AfterEdit(this); }
void DataSet::DoBeforePost() { if (BeforePost) BeforePost(this); }
void DataSet::DoAfterPost() { if (AfterPost) AfterPost(this); }
void DataSet::DoBeforeCancel() { if (BeforeCancel) BeforeCancel(this); }
void DataSet::DoAfterCancel() { if (AfterCancel) AfterCancel(this); }
void DataSet::DoBeforeDelete() { if (BeforeDelete) BeforeDelete(this); }
void DataSet::DoAfterDelete() { if (AfterDelete) AfterDelete(this); }
void DataSet::DoBeforeScroll() { if (BeforeScroll) BeforeScroll(this); }
void DataSet::DoAfterScroll() { if (AfterScroll) AfterScroll(this); }
void DataSet::DoOnCalcFields() { if (OnCalcFields) OnCalcFields(this); }
void DataSet::DoOnNewRecord() { if (OnNewRecord) OnNewRecord(this); }
