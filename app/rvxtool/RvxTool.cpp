#include "RvxTool.h"

#include "FileCheck.h"
#include "FileDump.h"
#include "RegisterCommands.h"

#include "entry/DataFile.h"
#include "entry/EntryModel.h"
#include "platform/Cp950.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace rvxtool {
namespace {

// Raised for a usage error, unreadable input or a write error: exit 2.
RVX_DECLARE_EXCEPTION(EToolError, Exception)

QString usage()
{
    return QStringLiteral("usage: rvxtool dump FILE\n"
                          "       rvxtool write JSON OUT\n"
                          "       rvxtool check FILE...\n")
           + QString::fromUtf8(kRegisterUsage);
}

// With `output`, the JSON goes there a piece at a time as it is written.
Result dump(const QStringList &args, const Output &output)
{
    if (args.size() != 1)
        throw EToolError(usage());
    const QString &path = args.at(0);
    Dump dump;
    try {
        if (output)
            dump.formatError = dumpFile(datafile::readFile(path), output);
        else
            dump = dumpFile(datafile::readFile(path));
    } catch (const EInOutError &e) {
        throw EToolError(path + QStringLiteral(": ") + e.message());
    } catch (const EEncodingError &e) {
        throw EToolError(path + QStringLiteral(": ") + e.message());
    }
    return {dump.formatError ? 1 : 0, dump.json, {}};
}

// Without this check toString() would give an empty text for a number or null, and the value would
// be lost silently. `where` names the place in the message.
QString textOf(const QJsonValue &value, const QString &where)
{
    if (!value.isString())
        throw EToolError(where + QStringLiteral(": not a string"));
    return value.toString();
}

// A text the file cannot hold faithfully is refused before anything is written.
void checkStorable(const QString &text, const QString &where)
{
    // A negative position means that every character can be encoded.
    const qsizetype at = cp950::firstUnencodable(text);
    if (at >= 0) {
        const QString character = cp950::characterAt(text, at);
        // The number is padded to at least four hex digits, so 0xE9 shows as U+00e9; a character
        // beyond U+FFFF shows all of its digits.
        throw EToolError(where + QStringLiteral(": character \"%1\" (U+%2) cannot be stored in CP950")
                                     .arg(character)
                                     .arg(character.toUcs4().value(0), 4, 16, QLatin1Char('0')));
    }
    // The file is made of lines, so a line end inside a value would break its line in two.
    if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')))
        throw EToolError(where + QStringLiteral(": a line end cannot be stored"));
}

// Both "header" and "items" may be absent, but a null in their place is refused. Other keys are
// not looked at, so the "shown" part of a dump does no harm when the dump is given back to write.
void fillForm(EntryModel &form, const QJsonObject &root)
{
    const QJsonValue header = root.value(QLatin1String("header"));
    if (!header.isUndefined() && !header.isObject())
        throw EToolError(QStringLiteral("\"header\" is not an object"));
    const QJsonObject headerObject = header.toObject();
    for (auto it = headerObject.begin(); it != headerObject.end(); ++it) {
        HeaderField *f = nullptr;
        // Names must match exactly, upper and lower case included.
        for (HeaderField *candidate : form.fields())
            if (candidate->name() == it.key())
                f = candidate;
        if (!f)
            throw EToolError(QStringLiteral("header: unknown field \"%1\"").arg(it.key()));
        const QString where = QStringLiteral("header field %1").arg(f->name());
        const QString value = textOf(it.value(), where);
        checkStorable(value, where);
        f->setValue(value);
    }

    const QJsonValue items = root.value(QLatin1String("items"));
    if (!items.isUndefined() && !items.isArray())
        throw EToolError(QStringLiteral("\"items\" is not an array"));
    QList<QStringList> rows;
    const QJsonArray itemArray = items.toArray();
    for (qsizetype r = 0; r < itemArray.size(); ++r) {
        const QJsonValue row = itemArray.at(r);
        // Ten is the number of cells that dump writes for a row; a shorter row is accepted and
        // passed on as it is.
        if (!row.isArray() || row.toArray().size() > 10)
            throw EToolError(QStringLiteral("item row %1: not an array of at most ten strings").arg(r + 1));
        QStringList cells;
        const QJsonArray cellArray = row.toArray();
        for (qsizetype c = 0; c < cellArray.size(); ++c) {
            // Messages count from 1. The grid's column 0 is not part of the JSON, so cell 0 of a
            // row belongs to column 1 and takes its header text.
            const QString where = QStringLiteral("item row %1, column %2 (%3)")
                                      .arg(r + 1)
                                      .arg(c + 1)
                                      .arg(form.grid().headerText(int(c) + 1));
            const QString text = textOf(cellArray.at(c), where);
            checkStorable(text, where);
            cells.append(text);
        }
        rows.append(cells);
    }
    // Reached only when every cell has passed. Without "items" the list is empty.
    form.grid().assignItemRows(rows);
}

Result write(const QStringList &args)
{
    if (args.size() != 2)
        throw EToolError(usage());
    QByteArray input;
    try {
        input = datafile::readFile(args.at(0));
    } catch (const Exception &e) {
        throw EToolError(e.message());
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(input, &parseError);
    // The parser's offset counts bytes in the input, not characters or lines.
    if (parseError.error != QJsonParseError::NoError)
        throw EToolError(QStringLiteral("%1: invalid JSON at offset %2: %3")
                             .arg(args.at(0))
                             .arg(parseError.offset)
                             .arg(parseError.errorString()));
    if (!doc.isObject())
        throw EToolError(args.at(0) + QStringLiteral(": not a JSON object"));
    EntryModel form;
    fillForm(form, doc.object());
    try {
        // The lines are built and encoded before writeFileAtomic is called, so a failure in either
        // step leaves the output file alone.
        datafile::writeFileAtomic(args.at(1), datafile::encodeLines(datafile::buildLines(form)));
    } catch (const Exception &e) {
        throw EToolError(e.message());
    }
    return {};
}

Result check(const QStringList &args)
{
    if (args.isEmpty())
        throw EToolError(usage());
    Result result;
    for (const QString &path : args) {
        // A file that cannot be read or is not CP950 text gets no verdict.
        const auto refuse = [&](const Exception &e) {
            result.err += "rvxtool: " + (path + QStringLiteral(": ") + e.message()).toUtf8() + '\n';
            // Overrides a 1 set by an earlier file.
            result.exitCode = 2;
        };
        QString verdict;
        try {
            verdict = checkVerdict(datafile::readFile(path));
        } catch (const EInOutError &e) {
            refuse(e);
            continue;
        } catch (const EEncodingError &e) {
            refuse(e);
            continue;
        }
        result.out += (path + QStringLiteral(": ") + verdict).toUtf8() + '\n';
        // Sets 1 only while the code is still 0. A faulty file, an unreadable one and another
        // faulty one give 1, 2 and 2. The text compared must stay equal to the one checkVerdict
        // returns for a good file.
        if (verdict != QLatin1String("OK") && result.exitCode == 0)
            result.exitCode = 1;
    }
    return result;
}

} // namespace

Result run(const QStringList &args, const Progress &progress, const Output &output)
{
    try {
        const QString command = args.value(0);
        const QStringList rest = args.mid(1);
        if (isRegisterCommand(command))
            return runRegisterCommand(command, rest, progress, output);
        if (command == QLatin1String("dump"))
            return dump(rest, output);
        if (command == QLatin1String("write"))
            return write(rest);
        if (command == QLatin1String("check"))
            return check(rest);
        throw EToolError(usage());
    } catch (const Exception &e) {
        QByteArray message = e.message().toUtf8();
        if (!message.endsWith('\n'))
            message += '\n';
        return {2, {}, "rvxtool: " + message};
    }
}

} // namespace rvxtool
