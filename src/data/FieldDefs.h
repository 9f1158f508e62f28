// The field definitions of a dataset: what its source delivers, column by
// column (name, data type, size, required, read-only, key). A dataset fills
// them when it opens; fields are made from them, by default or on request
// (CreateField, with an owner and a component name of the caller's).
#pragma once

#include "data/DataTypes.h"

#include <QList>
#include <QString>

class Component;
class DataSet;
class Field;

class FieldDef {
public:
    QString Name;
    FieldType DataType = ftUnknown;
    int Size = 0;
    bool Required = false;
    bool ReadOnly = false;
    bool Key = false;
    int FieldNo = 0;  // 1-based position in the record

    // A new field of this definition on its dataset, owned by `owner`
    // (the dataset itself when null); the caller gives it a component name.
    // On an open dataset the field is bound at once.
    Field *CreateField(Component *owner) const;

private:
    friend class FieldDefs;
    DataSet *m_dataSet = nullptr;
};

class FieldDefs {
public:
    explicit FieldDefs(DataSet *dataSet) : m_dataSet(dataSet) {}

    int count() const { return int(m_items.size()); }
    const FieldDef &operator[](int index) const;           // EListError when out of range
    int IndexOf(const QString &name) const;                 // case-insensitive; -1 when none
    const FieldDef *Find(const QString &name) const;        // EDatabaseError when none
    FieldDef &Add(const QString &name, FieldType type, int size = 0, bool required = false);
    void Clear() { m_items.clear(); }

private:
    DataSet *m_dataSet;
    QList<FieldDef> m_items;
};
