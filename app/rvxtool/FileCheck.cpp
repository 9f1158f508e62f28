#include "FileCheck.h"

#include "FilePieces.h"

#include "entry/DataFile.h"
#include "platform/Cp950.h"
#include "entry/EntryModel.h"
#include "entry/Validation.h"

#include <optional>

namespace rvxtool {
namespace {

const QString kOK = QStringLiteral("OK");

// The header values of `from` in `to`.
void copyHeader(const EntryModel &from, EntryModel &to)
{
    for (qsizetype i = 0; i < from.fields().size(); ++i) {
        const HeaderField *source = from.fields().at(i);
        if (const auto *box = qobject_cast<const CodeBoxField *>(source))
            to.fields().at(i)->setValue(box->shownCode());
        else
            to.fields().at(i)->setValue(source->value());
    }
}

// The plain way: the whole file as one form.
QString checkWhole(const QByteArray &bytes)
{
    EntryModel form;
    try {
        datafile::readLines(form, cp950::decodeLines(bytes));
    } catch (const EFileFormatError &e) {
        return e.message();
    }
    const std::optional<validation::Fault> fault = validation::check(form);
    return fault ? fault->message() : kOK;
}

} // namespace

QString checkVerdict(const QByteArray &bytes)
{
    // First pass, what reading the whole file does: the header values (a
    // later line naming a field wins) and the format of every item line.
    // The file is decoded to its end even after a format error: a file
    // that is not CP950 is refused as such.
    EntryModel header;
    std::optional<QString> formatError;
    {
        FilePieces pieces(bytes);
        ItemLines split;
        QStringList lines;
        while (pieces.next(lines)) {
            const QStringList items = split.take(lines);
            if (formatError)
                continue;
            datafile::readLines(header, lines);  // no marker: header values only
            if (items.isEmpty())
                continue;
            EntryModel part;
            try {
                readItems(part, items);
            } catch (const EFileFormatError &e) {
                formatError = e.message();
            }
        }
    }
    if (formatError)
        return *formatError;

    // The required header fields depend on the final values alone.
    if (const auto fault = validation::check(header); fault && fault->kind == validation::FaultKind::HeaderMissing)
        return fault->message();

    // Second pass: the item rows a piece at a time, in order, under the
    // final header values; the first faulty row's fault is the file's.
    FilePieces pieces(bytes);
    ItemLines split;
    QStringList lines;
    bool anyItems = false;
    const auto checkPart = [&](const QStringList &items) -> std::optional<QString> {
        EntryModel part;
        readItems(part, items);
        copyHeader(header, part);
        const std::optional<validation::Fault> fault = validation::check(part);
        if (!fault)
            return std::nullopt;
        // Validation's last pass (text the file cannot hold) runs over the
        // whole form after every row; a decoded file never gives it a
        // fault, but if one did, only the whole form decides which comes first.
        return fault->isCellRuleFault() ? fault->message() : checkWhole(bytes);
    };
    while (pieces.next(lines)) {
        const QStringList items = split.take(lines);
        if (items.isEmpty())
            continue;
        anyItems = true;
        if (const auto verdict = checkPart(items))
            return *verdict;
    }
    if (!anyItems) {
        if (const auto verdict = checkPart({}))
            return *verdict;
    }
    return kOK;
}

} // namespace rvxtool
