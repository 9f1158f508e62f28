#include "EntryCommands.h"

#include "entry/DataFile.h"
#include "platform/Cp950.h"
#include "entry/EntryModel.h"
#include "entry/EntryServices.h"
#include "entry/Validation.h"
#include "resources/Messages.h"

#include <QDir>
#include <QFileInfo>

EntryCommands::EntryCommands(EntryModel &form, EntryServices &services) : m_form(form), m_services(services) {}

QString EntryCommands::finalFileName(const QString &chosen)
{
    // "list" becomes "list.RVX", and "list.RVX.bak" is cut back to "list.RVX".
    const qsizetype at = chosen.indexOf(datafile::kExtension);
    return (at >= 0 ? chosen.left(at) : chosen) + datafile::kExtension;
}

namespace {

// What the two file dialogs share: the folder, the filter and the extension.
dialogs::FileRequest rvxFileRequest(bool save, const QString &title, const QString &fileName)
{
    dialogs::FileRequest request;
    request.save = save;
    request.title = title;
    request.directory = EntryCommands::initialFolder();
    request.fileName = fileName;
    request.filter = QStringLiteral("RVX Files [*.RVX] (*.RVX *.rvx)");
    // The suffix is passed without its leading dot.
    request.defaultSuffix = datafile::kExtension.mid(1);
    return request;
}

} // namespace

dialogs::FileRequest EntryCommands::OpenDialog1()
{
    return rvxFileRequest(false, msg(Msg::OpenTitle), datafile::kDefaultName + datafile::kExtension);
}

dialogs::FileRequest EntryCommands::SaveDialog1()
{
    dialogs::FileRequest request = rvxFileRequest(true, msg(Msg::SaveTitle), datafile::kDefaultName);
    request.confirmOverwrite = true;
    return request;
}

QString EntryCommands::initialFolder()
{
#ifdef Q_OS_WIN
    if (QDir(QStringLiteral("A:/")).exists())
        return QStringLiteral("A:\\");
#endif
    return QDir::homePath();
}

QString EntryCommands::replaceQuestion(const QString &finalName)
{
    return msg(Msg::ReplaceFile).arg(finalName);
}

void EntryCommands::clearScreen()
{
    m_form.clear();
}

void EntryCommands::load()
{
    // Form and buffer are emptied before the user picks a file, so a cancelled dialog leaves an
    // empty form.
    clearScreen();
    m_form.lineBuffer().clear();
    const std::optional<QString> name = dialogs::chooseFile(OpenDialog1());
    if (!name)
        return;
    // Reading and decoding throw before the buffer or the form is touched.
    const QByteArray bytes = datafile::readFile(*name);
    QStringList lines;
    try {
        lines = cp950::decodeLines(bytes);
    } catch (const EEncodingError &) {
        // Bytes that do not decode are reported under the file's name as no data file, and the
        // exception leaves this method; a format error further down is shown to the user and ends
        // here.
        throw EEncodingError(datafile::notDataFileMessage(*name));
    }
    // datafile::read is given only the form, so the lines must be in its buffer first.
    m_form.lineBuffer().assign(lines);
    try {
        datafile::read(m_form);
    } catch (const EFileFormatError &e) {
        dialogs::plain(e.message());
        m_services.setMessage(e.message());
    }
}

void EntryCommands::save()
{
    if (const auto fault = validation::check(m_form)) {
        dialogs::plain(fault->message());
        if (!fault->fieldName.isEmpty())
            m_services.focusField(fault->fieldName);
        return;
    }
    datafile::write(m_form);
    const std::optional<QString> chosen = dialogs::chooseFile(SaveDialog1());
    if (!chosen)
        return;
    const QString name = finalFileName(*chosen);
    if (QFileInfo::exists(name) && dialogs::show(dialogs::Kind::Confirmation, replaceQuestion(name), dialogs::Yes | dialogs::No | dialogs::Cancel)
                                         != dialogs::Yes)
        return;
    datafile::writeFileAtomic(name, datafile::encodeLines(m_form.lineBuffer().strings()));
}

void EntryCommands::exit()
{
    m_services.closeForm();
}

void EntryCommands::firstRow()
{
    m_form.grid().setCurrentRow(1);
}

void EntryCommands::priorRow()
{
    DetailGrid &grid = m_form.grid();
    if (grid.currentRow() <= 1)
        dialogs::show(dialogs::Kind::Information, msg(Msg::FirstRowReached));
    else
        grid.setCurrentRow(grid.currentRow() - 1);
}

void EntryCommands::nextRow()
{
    DetailGrid &grid = m_form.grid();
    if (grid.currentRow() >= grid.rowCount() - 1)
        dialogs::show(dialogs::Kind::Information, msg(Msg::LastRowReached));
    else
        grid.setCurrentRow(grid.currentRow() + 1);
}

void EntryCommands::lastRow()
{
    m_form.grid().setCurrentRow(m_form.grid().rowCount() - 1);
}

void EntryCommands::insertRow()
{
    DetailGrid &grid = m_form.grid();
    const int row = grid.currentRow() + 1;
    grid.insertRows(row, 1);
    grid.setCurrentCell(row, 1);
}

void EntryCommands::deleteRow()
{
    DetailGrid &grid = m_form.grid();
    // With only the header and one item row left, the item's cells are emptied instead of removing
    // the row. Column 0 is not touched.
    if (grid.rowCount() <= 2) {
        for (int c = 1; c < DetailGrid::kColumnCount; ++c)
            grid.setCell(1, c, QString());
    } else {
        grid.removeRows(grid.currentRow(), 1);
    }
}

void EntryCommands::deleteAllRows()
{
    DetailGrid &grid = m_form.grid();
    // The new row goes in first, so the grid never shrinks to the header alone. With three items
    // the count goes from 4 to 5, and removing 5 - 2 = 3 rows from row 2 on leaves the header and
    // the new row.
    grid.insertRows(1, 1);
    grid.removeRows(2, grid.rowCount() - 2);
}
