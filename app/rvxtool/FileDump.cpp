#include "FileDump.h"

#include "FilePieces.h"
#include "JsonText.h"

#include "entry/DataFile.h"
#include "entry/EntryModel.h"

#include <optional>

namespace rvxtool {
namespace {

void appendField(QByteArray &json, const char *separator, const QString &name, const QString &value)
{
    json += separator;
    json::appendString(json, name);
    json += ": ";
    json::appendString(json, value);
}

// Writes the item rows, each an array of the ten cells of columns 1 to 10.
class RowWriter {
public:
    explicit RowWriter(QByteArray &json) : m_json(json) {}

    void row(const QStringList &cells)
    {
        m_json += m_rows++ ? ",\n    [" : "\n    [";
        for (int c = 1; c < DetailGrid::kColumnCount; ++c) {
            if (c > 1)
                m_json += ", ";
            json::appendString(m_json, cells.value(c));
        }
        m_json += ']';
    }

    void rows(const DetailGrid &grid)
    {
        for (int r = 1; r < grid.rowCount(); ++r)
            row(grid.rowData(r));
    }

private:
    QByteArray &m_json;
    qsizetype m_rows = 0;
};

} // namespace

Dump dumpFile(const QByteArray &bytes)
{
    // First the whole file's lines and, as the reader sets them before any
    // item line, the header values: a later line naming a field wins.
    EntryModel header;
    QList<QStringList> itemPieces;
    {
        FilePieces pieces(bytes);
        ItemLines split;
        QStringList lines;
        while (pieces.next(lines)) {
            QStringList items = split.take(lines);
            datafile::readLines(header, lines);  // no marker: header values only
            if (!items.isEmpty())
                itemPieces.append(std::move(items));
        }
    }

    Dump dump;
    QByteArray &json = dump.json;
    // A dump is about half its file's size (the file repeats every column's
    // header text in every item line).
    json.reserve(bytes.size() / 2 + 4096);
    json += "{\n  \"header\": {";
    const QList<HeaderField *> &fields = header.fields();
    for (qsizetype i = 0; i < fields.size(); ++i)
        appendField(json, i ? ",\n    " : "\n    ", fields.at(i)->name(), fields.at(i)->value());
    json += "\n  },\n  \"shown\": {";
    bool first = true;
    for (const HeaderField *f : fields) {
        if (const auto *box = qobject_cast<const CodeBoxField *>(f)) {
            appendField(json, first ? "\n    " : ",\n    ", box->name(), box->shownCode());
            first = false;
        }
    }

    // The item rows a piece at a time. After a malformed line the reader
    // reads no further, and the rows of the later lines stay empty.
    json += "\n  },\n  \"items\": [";
    RowWriter rows(json);
    std::optional<QString> error;
    for (const QStringList &items : std::as_const(itemPieces)) {
        if (error) {
            for (qsizetype i = 0; i < items.size(); ++i)
                rows.row({});
            continue;
        }
        EntryModel part;
        try {
            readItems(part, items);
        } catch (const EFileFormatError &e) {
            error = e.message();
        }
        rows.rows(part.grid());
    }
    if (itemPieces.isEmpty()) {
        EntryModel part;
        readItems(part, {});  // a form without item lines has one empty item row
        rows.rows(part.grid());
    }
    json += "\n  ]";
    if (error) {
        json += ",\n  \"error\": ";
        json::appendString(json, *error);
    }
    json += "\n}\n";
    dump.formatError = error.has_value();
    return dump;
}

} // namespace rvxtool
