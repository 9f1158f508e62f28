#include "data/widgets/DBControl.h"

#include "data/DataSet.h"
#include "data/Field.h"
#include "data/widgets/DBGrid.h"
#include "platform/Component.h"
#include "platform/Properties.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QWidget>

DBControl::DBControl(QWidget *self) : m_self(self)
{
    m_link.OnDataChange = [this] {
        if (designing())
            showFieldName(m_link.FieldName());
        else if (!m_keepShown)
            showField(m_link.field());
        accessChanged();
    };
    m_link.OnEditingChange = [this] { accessChanged(); };
    m_link.OnActiveChange = [this] { accessChanged(); };
    m_link.OnFocusControl = [this] {
        if (m_self->isEnabled() && m_self->isVisible())
            m_self->setFocus(Qt::OtherFocusReason);
    };
    m_link.OnUpdateData = [this] { writeField(m_link.field()); };
}

DBControl::~DBControl()
{
    // The widget part is half gone: nothing may call back into it.
    m_link.OnDataChange = nullptr;
    m_link.OnEditingChange = nullptr;
    m_link.OnActiveChange = nullptr;
    m_link.OnFocusControl = nullptr;
    m_link.OnUpdateData = nullptr;
}

bool DBControl::designing() const
{
    const Component *self = Component::from(m_self);
    return self && self->isDesigning();
}

::DataSource *DBControl::namedDataSource(const Component *self, const QString &name)
{
    if (!self || name.isEmpty() || self->isDesigning())
        return nullptr;
    for (const Component *owner = self->owner(); owner; owner = owner->owner()) {
        Component *found = owner->findComponent(name);
        if (!found)
            continue;
        if (auto *source = qobject_cast<::DataSource *>(found->object()))
            return source;
        // A data core: the data source it publishes.
        const QMetaProperty published = props::find(found->object(), QStringLiteral("DataSource"));
        if (published.isValid())
            if (auto *source = qvariant_cast<::DataSource *>(published.read(found->object())))
                return source;
    }
    return nullptr;
}

void DBControl::bindNamedDataSource(const Component *self)
{
    if (dataSource())
        return;
    if (::DataSource *source = namedDataSource(self, m_dataSourceName))
        setDataSource(source);
}

void DBControl::FlushToField()
{
    ::DataSource *source = dataSource();
    if (!source || !source->dataSet() || !isEditState(source->State()))
        return;
    const Field *f = field();
    if (!f || f->ReadOnly())
        return;
    m_link.UpdateRecord();
}

DBControl *DBControl::of(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (auto *control = dynamic_cast<DBControl *>(w))
            return control;
    return nullptr;
}

bool DBControl::Flush(QWidget *focused)
{
    if (DBGrid *grid = DBGrid::editingIn(focused))
        return grid->commitEdit();
    DBControl *control = of(focused);
    if (control)
        control->FlushToField();
    return control != nullptr;
}

bool DBControl::beginChange()
{
    if (!m_link.CanModify())
        return false;
    if (m_link.Editing())
        return true;
    // Starting the edit shows the record again; what the user is changing
    // stays as it is.
    QScopedValueRollback<bool> keep(m_keepShown, true);
    return m_link.Edit();
}

void DBControl::changed()
{
    if (!m_link.Editing() || !m_link.CanModify()) {
        bool editing = false;
        try {
            editing = beginChange();
        } catch (...) {
            refresh();
            throw;
        }
        if (!editing) {
            refresh();
            return;
        }
    }
    m_link.setModified();
}

bool DBControl::escape(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier || !m_link.Modified())
        return false;
    m_link.Reset();
    event->accept();
    return true;
}

void DBControl::leave(QFocusEvent *event)
{
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (!m_link.Modified())
        return;
    m_link.UpdateRecord();
    refresh();  // as the field holds it now
}

void DBControl::refresh()
{
    m_link.Reset();
}
