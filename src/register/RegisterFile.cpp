#include "register/RegisterFile.h"

#include "entry/DataFile.h"
#include "entry/EntryModel.h"
#include "platform/Cp950.h"
#include "register/RegisterErrors.h"
#include "register/RegisterSchema.h"
#include "resources/Messages.h"

#include <QDir>
#include <QFileInfo>

namespace regfile {
namespace {

// A NUL cannot be stored as text: SQLite would keep it, PostgreSQL refuses
// the statement. The first field or cell that holds one.
std::optional<validation::Fault> nulFault(const ApplicationData &application)
{
    const QChar nul(u'\0');
    const QStringList &names = regschema::headerFields();
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (!application.header.value(i).contains(nul))
            continue;
        const appform::FieldDesign *f = appform::headerField(names.at(i));
        validation::Fault fault;
        fault.kind = validation::FaultKind::Unencodable;
        fault.fieldName = names.at(i);
        fault.label = f ? f->caption : names.at(i);
        fault.character = msg(Msg::RegisterNulCharacter);
        return fault;
    }
    for (qsizetype r = 0; r < application.items.size(); ++r) {
        const QStringList &cells = application.items.at(r);
        for (qsizetype c = 0; c < cells.size(); ++c) {
            if (!cells.at(c).contains(nul))
                continue;
            validation::Fault fault;
            fault.kind = validation::FaultKind::Unencodable;
            fault.row = int(r) + 1;
            fault.col = int(c) + 1;
            fault.label = appform::itemColumn(int(c) + 1).header;
            fault.character = msg(Msg::RegisterNulCharacter);
            return fault;
        }
    }
    return std::nullopt;
}

// The entry program's reader keeps a masked field's input positions and
// drops the rest; the register takes a file only as it stands, so that the
// export gives back the file and two declaration numbers never become one.
void refuseOverlongFields(const QStringList &lines)
{
    for (const QString &line : lines) {
        const qsizetype separator = line.indexOf(QLatin1String("#%"));
        if (separator <= 0)
            continue;
        const appform::FieldDesign *f = appform::headerField(line.left(separator));
        if (!f || f->kind != HeaderKind::MaskedEdit || f->mask.isEmpty())
            continue;
        const int most = appform::storedLength(*f);
        if (most > 0 && line.size() - separator - 2 > most)
            throw ERegisterRefused(ERegisterRefused::Reason::FormatError,
                                   msg(Msg::RegisterFieldTooLong).arg(f->caption, f->name).arg(most));
    }
}

// Only a regular file of a size an application can have is read: a device
// would be read without end, a pipe would wait for a writer.
void refuseUnreadable(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return;  // the reader says so in its words
    if (!info.isFile())
        throw ERegisterRefused(ERegisterRefused::Reason::ReadFault,
                               msg(Msg::RegisterNotRegularFile).arg(QDir::toNativeSeparators(path)));
    if (info.size() > kMaxFileBytes)
        throw ERegisterRefused(ERegisterRefused::Reason::ReadFault,
                               msg(Msg::RegisterFileTooLarge).arg(QDir::toNativeSeparators(path)).arg(kMaxFileBytes));
}

} // namespace

std::optional<validation::Fault> check(const ApplicationData &application)
{
    const QStringList &names = regschema::headerFields();
    validation::HeaderValues header;
    header.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i)
        header.insert(names.at(i), application.header.value(i));
    if (auto fault = validation::check(header, application.items))
        return fault;
    return nulFault(application);
}

ApplicationData readChecked(const QString &path)
{
    EntryModel form;
    refuseUnreadable(path);
    try {
        const QByteArray bytes = datafile::readFile(path);
        QStringList lines;
        try {
            lines = cp950::decodeLines(bytes);
        } catch (const EEncodingError &) {
            throw ERegisterRefused(ERegisterRefused::Reason::NotBig5, datafile::notDataFileMessage(path));
        }
        datafile::readLines(form, lines);
        refuseOverlongFields(lines);
    } catch (const EFileFormatError &e) {
        throw ERegisterRefused(ERegisterRefused::Reason::FormatError, e.message());
    } catch (const EInOutError &e) {
        throw ERegisterRefused(ERegisterRefused::Reason::ReadFault, e.message());
    }
    if (const auto fault = validation::check(form))
        throw ERegisterRefused(ERegisterRefused::Reason::SaveCheck, fault->message());
    ApplicationData application = fromForm(form);
    if (const auto fault = nulFault(application))
        throw ERegisterRefused(ERegisterRefused::Reason::SaveCheck, fault->message());
    return application;
}

void write(const ApplicationData &application, const QString &path)
{
    EntryModel form;
    toForm(application, form);
    if (const auto fault = validation::check(form))
        throw ERegisterRefused(ERegisterRefused::Reason::SaveCheck, fault->message());
    datafile::writeFileAtomic(path, datafile::encodeLines(datafile::buildLines(form)));
}

void toForm(const ApplicationData &application, EntryModel &form)
{
    form.clear();
    // value(i) gives an empty string past the end, so a short header list blanks the remaining
    // fields.
    const QStringList &names = regschema::headerFields();
    for (qsizetype i = 0; i < names.size(); ++i)
        form.field(names.at(i))->setValue(application.header.value(i));
    form.grid().assignItemRows(application.items);
}

ApplicationData fromForm(const EntryModel &form)
{
    ApplicationData a;
    for (const QString &name : regschema::headerFields())
        a.header.append(form.field(name)->value());
    // Row 0 holds the column headers, so a grid of three rows yields two items.
    for (int r = 1; r < form.grid().rowCount(); ++r)
        a.items.append(form.grid().itemCells(r));
    return a;
}

} // namespace regfile
