#include "data/FieldDefs.h"

#include "platform/Exceptions.h"
#include "data/DataErrors.h"
#include "data/DataSet.h"
#include "data/Field.h"
#include "resources/Messages.h"

Field *FieldDef::CreateField(Component *owner) const
{
    auto *field = new Field(owner ? owner : m_dataSet, DataType);
    try {
        field->setFieldName(Name);
        field->setSize(Size);
        field->setRequired(Required);
        field->setReadOnly(ReadOnly);
        field->setKey(Key);
        field->setDataSet(m_dataSet);
    } catch (...) {
        delete field;
        throw;
    }
    return field;
}

const FieldDef &FieldDefs::operator[](int index) const
{
    if (index < 0 || index >= count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items.at(index);
}

int FieldDefs::IndexOf(const QString &name) const
{
    for (int i = 0; i < count(); ++i)
        if (m_items.at(i).Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const FieldDef *FieldDefs::Find(const QString &name) const
{
    const int i = IndexOf(name);
    if (i < 0)
        throw EDatabaseError(msg(Msg::FieldNotFound).arg(name));
    return &m_items.at(i);
}

FieldDef &FieldDefs::Add(const QString &name, FieldType type, int size, bool required)
{
    FieldDef def;
    def.Name = name;
    def.DataType = type;
    def.Size = size;
    def.Required = required;
    def.FieldNo = count() + 1;
    def.m_dataSet = m_dataSet;
    m_items.append(def);
    return m_items.last();
}
