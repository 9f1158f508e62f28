#include "data/Params.h"

#include "platform/Exceptions.h"
#include "data/DataErrors.h"
#include "resources/Messages.h"

void Param::setValue(const QVariant &value)
{
    if (m_dataType == ftUnknown)
        m_dataType = fieldTypeOf(value.metaType(), ftUnknown);
    m_value = value;
}

void Param::assign(const Param &other)
{
    m_name = other.m_name;
    m_dataType = other.m_dataType;
    m_paramType = other.m_paramType;
    m_value = other.m_value;
}

Param &Params::operator[](int index) const
{
    if (index < 0 || index >= count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *m_items[size_t(index)];
}

Param *Params::FindParam(const QString &name) const
{
    for (const auto &p : m_items)
        if (p->name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

Param &Params::ParamByName(const QString &name) const
{
    if (Param *p = FindParam(name))
        return *p;
    throw EDatabaseError(msg(Msg::ParamNotFound).arg(name));
}

Param &Params::CreateParam(FieldType dataType, const QString &name, ParamType paramType)
{
    m_items.push_back(std::make_unique<Param>(name, dataType, paramType));
    return *m_items.back();
}

void Params::assign(const Params &other)
{
    if (&other == this)
        return;
    m_items.clear();
    for (const auto &p : other.m_items) {
        auto copy = std::make_unique<Param>(QString());
        copy->assign(*p);
        m_items.push_back(std::move(copy));
    }
}

void Params::AssignValues(const Params &other)
{
    for (const auto &p : other.m_items)
        if (Param *mine = FindParam(p->name())) {
            mine->setDataType(p->dataType());
            mine->setValue(p->value());
        }
}
