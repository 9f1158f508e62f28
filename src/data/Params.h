// The parameters of a statement: found by name, with a data type and a
// parameter type that stay unknown until set, and a value. A client query
// fills the list from the markers of its SQL text; the provider binds the
// values by name, never by putting them into the text.
#pragma once

#include "data/DataTypes.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class Param {
public:
    Param(const QString &name, FieldType dataType = ftUnknown, ParamType paramType = ptUnknown)
        : m_name(name), m_dataType(dataType), m_paramType(paramType) {}

    const QString &name() const { return m_name; }
    FieldType dataType() const { return m_dataType; }
    void setDataType(FieldType type) { m_dataType = type; }
    ParamType paramType() const { return m_paramType; }

    // The value; a parameter of unknown data type takes the type of the
    // first value it is given.
    const QVariant &value() const { return m_value; }
    void setValue(const QVariant &value);
    bool isNull() const { return m_value.isNull(); }

    // Name, types and value of another parameter.
    void assign(const Param &other);

private:
    QString m_name;
    FieldType m_dataType;
    ParamType m_paramType;
    QVariant m_value;
};

class Params {
public:
    Params() = default;
    Params(const Params &other) { assign(other); }
    Params &operator=(const Params &other) { assign(other); return *this; }

    int count() const { return int(m_items.size()); }
    Param &operator[](int index) const;                 // EListError when out of range
    Param *FindParam(const QString &name) const;        // case-insensitive; nullptr when none
    Param &ParamByName(const QString &name) const;      // EDatabaseError when none
    // Appends a parameter (also one whose name is already taken, as the
    // platform does; FindParam then finds the first).
    Param &CreateParam(FieldType dataType, const QString &name, ParamType paramType);
    void Clear() { m_items.clear(); }

    // Replaces the list by copies of `other`'s parameters.
    void assign(const Params &other);
    // Copies the values of `other`'s parameters into those of the same name.
    void AssignValues(const Params &other);

private:
    std::vector<std::unique_ptr<Param>> m_items;
};
