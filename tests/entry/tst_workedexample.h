// The worked example of the application data file, read from its fixtures:
// tests/fixtures/entry/example.json holds what the applicant enters (header
// values by field name, the one item's ten cells), example.rvx the file the
// writer makes of it. Shared by the entry tests, logic and window alike.
#pragma once

#include "entry/EntryModel.h"
#include "platform/Cp950.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

inline QString entryData(const char *name)
{
    return QStringLiteral(RVX_TEST_FIXTURES "/entry/") + QString::fromLatin1(name);
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QJsonObject workedExample()
{
    return QJsonDocument::fromJson(readAll(entryData("example.json"))).object();
}

// The value of a header field; empty for a field the example leaves empty.
inline QString workedExampleValue(const QString &field)
{
    return workedExample().value(QLatin1String("header")).toObject().value(field).toString();
}

// The item's cells, columns 1 to 10.
inline QStringList workedExampleCells()
{
    QStringList cells;
    const QJsonArray items = workedExample().value(QLatin1String("items")).toArray();
    for (const QJsonValue &cell : items.at(0).toArray())
        cells.append(cell.toString());
    return cells;
}

// The lines of example.rvx.
inline QStringList workedExampleLines()
{
    return cp950::decodeLines(readAll(entryData("example.rvx")));
}

// The application of the worked example: 洋貨, 不良品, one item, no brand.
inline void fillExample(EntryModel &form)
{
    const QJsonObject header = workedExample().value(QLatin1String("header")).toObject();
    for (auto it = header.begin(); it != header.end(); ++it)
        form.field(it.key())->setValue(it.value().toString());
    form.grid().setItemCells(1, workedExampleCells());
}
