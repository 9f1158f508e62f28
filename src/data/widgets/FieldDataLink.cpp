#include "data/widgets/FieldDataLink.h"

#include "data/DataSet.h"
#include "data/Field.h"

#include <QScopedValueRollback>

void FieldDataLink::setDataSource(DataSource *source)
{
    if (source == dataSource())
        return;
    const bool wasActive = Active();
    DataLink::setDataSource(source);
    if (wasActive && Active())  // otherwise ActiveChanged has shown it
        dataChange();
}

void FieldDataLink::setFieldName(const QString &name)
{
    if (name == m_fieldName)
        return;
    m_fieldName = name;
    dataChange();
}

void FieldDataLink::setReadOnly(bool on)
{
    if (on == ReadOnly())
        return;
    DataLink::setReadOnly(on);
    if (OnEditingChange)
        OnEditingChange();  // the control's access changes even when Editing does not
}

Field *FieldDataLink::field() const
{
    DataSet *data = dataSet();
    if (!Active() || !data || m_fieldName.isEmpty())
        return nullptr;
    return data->FindField(m_fieldName);
}

bool FieldDataLink::CanModify() const
{
    const Field *f = field();
    return !ReadOnly() && f && f->CanModify();
}

bool FieldDataLink::Edit()
{
    if (!CanModify())
        return false;
    return DataLink::Edit();
}

void FieldDataLink::Reset()
{
    dataChange();
}

void FieldDataLink::UpdateRecord()
{
    if (!m_modified)
        return;
    if (field() && OnUpdateData) {
        QScopedValueRollback<bool> writing(m_writing, true);
        OnUpdateData();
    }
    m_modified = false;
}

void FieldDataLink::dataChange()
{
    m_modified = false;
    if (OnDataChange)
        OnDataChange();
}

void FieldDataLink::ActiveChanged()
{
    if (OnActiveChange)
        OnActiveChange();
    dataChange();
}

void FieldDataLink::DataSetChanged()
{
    dataChange();
}

void FieldDataLink::LayoutChanged()
{
    dataChange();
}

void FieldDataLink::RecordChanged(Field *changed)
{
    if (m_writing)
        return;
    if (!changed || changed == field())
        dataChange();
}

void FieldDataLink::EditingChanged()
{
    if (OnEditingChange)
        OnEditingChange();
}

void FieldDataLink::UpdateData()
{
    UpdateRecord();
}

void FieldDataLink::FocusControl(Field *target)
{
    if (target && target == field() && OnFocusControl)
        OnFocusControl();
}
