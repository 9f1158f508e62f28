// Between an application as the data file holds it (ApplicationData) and
// the register's records. Values go across as text, unchanged; an empty
// text is a null field and a null field an empty text.
#pragma once

#include "register/RegisterFile.h"

#include <QList>

class DataSet;
class Field;

namespace apprecord {

// The current record of `applications` (a pending edit included) and every
// record of `items` (the current one with its pending edit), in line
// order. Moves no cursor; `items` must have fetched all its records.
// `records`, when given, gets each item's record number in `items` (RecNo,
// a record being inserted at its place), in the order of the items.
ApplicationData read(DataSet &applications, DataSet &items, QList<int> *records = nullptr);

// The header values into the current record of `applications`, which is
// being edited or inserted.
void headerToRecord(const ApplicationData &application, DataSet &applications);
// One item's ten cells into the current record of `items`: the fields
// found once, for as long as the dataset keeps them (until it closes).
class ItemFields {
public:
    explicit ItemFields(DataSet &items);
    void put(const QStringList &cells) const;

private:
    QList<Field *> m_fields;
};

} // namespace apprecord
