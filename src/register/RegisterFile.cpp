#include "register/RegisterFile.h"

#include "entry/DataFile.h"
#include "entry/EntryModel.h"
#include "platform/Cp950.h"
#include "register/RegisterErrors.h"
#include "register/RegisterSchema.h"

namespace regfile {

std::optional<validation::Fault> check(const ApplicationData &application)
{
    const QStringList &names = regschema::headerFields();
    validation::HeaderValues header;
    header.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i)
        header.insert(names.at(i), application.header.value(i));
    return validation::check(header, application.items);
}

ApplicationData readChecked(const QString &path)
{
    EntryModel form;
    try {
        const QByteArray bytes = datafile::readFile(path);
        QStringList lines;
        try {
            lines = cp950::decodeLines(bytes);
        } catch (const EEncodingError &) {
            throw ERegisterRefused(ERegisterRefused::Reason::NotBig5, datafile::notDataFileMessage(path));
        }
        datafile::readLines(form, lines);
    } catch (const EFileFormatError &e) {
        throw ERegisterRefused(ERegisterRefused::Reason::FormatError, e.message());
    } catch (const EInOutError &e) {
        throw ERegisterRefused(ERegisterRefused::Reason::ReadFault, e.message());
    }
    if (const auto fault = validation::check(form))
        throw ERegisterRefused(ERegisterRefused::Reason::SaveCheck, fault->message());
    return fromForm(form);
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
    for (int r = 1; r < form.grid().rowCount(); ++r)
        a.items.append(form.grid().itemCells(r));
    return a;
}

} // namespace regfile
