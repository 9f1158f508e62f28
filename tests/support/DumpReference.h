// rvxtool dump's JSON made from the form model the reader fills: the
// reference its tests and the fuzz target hold the dump, which reads the
// file's bytes without the model, to. `quoted` writes one JSON string (the
// tests use Qt's JSON writer, the fuzz target the dump's own). Header only.
#pragma once

#include "entry/DetailGrid.h"
#include "entry/EntryModel.h"
#include "entry/HeaderField.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace dumpref {

// The form's header fields, its code boxes' shown codes and its item rows;
// `error`, when there is one, is the reader's refusal of the file.
template <class Quote>
QByteArray formJson(const EntryModel &form, const std::optional<QString> &error, Quote quoted)
{
    QByteArray json = "{\n  \"header\": {";
    const QList<HeaderField *> &fields = form.fields();
    for (qsizetype i = 0; i < fields.size(); ++i)
        json += (i ? ",\n    " : "\n    ") + quoted(fields.at(i)->name()) + ": " + quoted(fields.at(i)->value());
    json += "\n  },\n  \"shown\": {";
    bool first = true;
    for (const HeaderField *f : fields) {
        if (const auto *box = qobject_cast<const CodeBoxField *>(f)) {
            json += (first ? "\n    " : ",\n    ") + quoted(box->name()) + ": " + quoted(box->shownCode());
            first = false;
        }
    }
    json += "\n  },\n  \"items\": [";
    const DetailGrid &grid = form.grid();
    for (int r = 1; r < grid.rowCount(); ++r) {
        json += r > 1 ? ",\n    [" : "\n    [";
        for (int c = 1; c < DetailGrid::kColumnCount; ++c)
            json += (c > 1 ? ", " : "") + quoted(grid.cell(r, c));
        json += "]";
    }
    json += "\n  ]";
    if (error)
        json += ",\n  \"error\": " + quoted(*error);
    return json + "\n}\n";
}

} // namespace dumpref
