#include "register/ApplicationRecord.h"

#include "data/DataSet.h"
#include "data/Field.h"
#include "register/RegisterSchema.h"

#include <algorithm>

namespace apprecord {
namespace {

QString text(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

void put(Field *f, const QString &value)
{
    if (value.isEmpty())
        f->Clear();
    else
        f->setValue(value);
}

} // namespace

ApplicationData read(DataSet &applications, DataSet &items, QList<int> *records)
{
    ApplicationData a;
    for (const QString &name : regschema::headerFields())
        a.header.append(text(applications.FieldByName(name)->value()));

    QList<const Field *> fields;
    for (const regschema::ItemColumn &c : regschema::itemColumns())
        fields.append(items.FieldByName(c.field));
    const Field *line = items.FieldByName(regschema::kLineNo);
    struct Row {
        int line;
        QStringList cells;
        int record = 0;  // RecNo
    };
    QList<Row> found;
    const auto editBuffer = [&] {
        Row row{line->value().toInt(), {}, items.RecNo()};
        for (const Field *f : fields)
            row.cells.append(text(f->value()));
        return row;
    };
    const DataSetState state = items.State();
    const int current = items.RecNo() - 1;
    const int stored = items.RecordCount();
    for (int i = 0; i < stored; ++i) {
        // A record being inserted stands before the stored one at its place.
        if (state == dsInsert && i == current)
            found.append(editBuffer());
        if (state == dsEdit && i == current) {
            found.append(editBuffer());
            continue;
        }
        // Behind a record being inserted the stored ones stand one further on.
        const int shift = state == dsInsert && i >= current ? 1 : 0;
        Row row{items.RecordFieldValue(i, line).toInt(), {}, i + 1 + shift};
        for (const Field *f : fields)
            row.cells.append(text(items.RecordFieldValue(i, f)));
        found.append(row);
    }
    if (state == dsInsert && current >= stored)
        found.append(editBuffer());
    // In the order of the file, also for items added since the detail was read.
    std::stable_sort(found.begin(), found.end(), [](const Row &a, const Row &b) { return a.line < b.line; });
    for (const Row &r : found) {
        a.items.append(r.cells);
        if (records)
            records->append(r.record);
    }
    return a;
}

void headerToRecord(const ApplicationData &application, DataSet &applications)
{
    const QStringList &names = regschema::headerFields();
    // value() gives an empty text past the end of a short list, so the remaining fields are
    // cleared instead of keeping old contents.
    for (qsizetype i = 0; i < names.size(); ++i)
        put(applications.FieldByName(names.at(i)), application.header.value(i));
}

ItemFields::ItemFields(DataSet &items)
{
    for (const regschema::ItemColumn &c : regschema::itemColumns())
        m_fields.append(items.FieldByName(c.field));
}

void ItemFields::put(const QStringList &cells) const
{
    // The qualified name is needed because the member put hides the free function. Missing cells
    // clear their fields, and surplus cells are ignored.
    for (qsizetype i = 0; i < m_fields.size(); ++i)
        apprecord::put(m_fields.at(i), cells.value(i));
}

} // namespace apprecord
