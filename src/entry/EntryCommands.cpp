#include "EntryCommands.h"

#include "entry/DataFile.h"
#include "entry/EntryModel.h"
#include "entry/EntryServices.h"
#include "entry/Validation.h"

#include <QFileInfo>

EntryCommands::EntryCommands(EntryModel &form, EntryServices &services) : m_form(form), m_services(services) {}

QString EntryCommands::finalFileName(const QString &chosen)
{
    const QString ext = QStringLiteral(".RVX");
    const qsizetype at = chosen.indexOf(ext);
    return (at >= 0 ? chosen.left(at) : chosen) + ext;
}

QString EntryCommands::replaceQuestion(const QString &finalName)
{
    return QStringLiteral("是否要取代原有檔案%s").replace(QLatin1String("%s"), finalName);
}

void EntryCommands::SpeedButton1Click(QObject *)
{
    m_form.clear();
}

void EntryCommands::SpeedButton2Click(QObject *)
{
    SpeedButton1Click(nullptr);
    m_form.lineBuffer().clear();
    const std::optional<QString> name = m_services.openFileName();
    if (!name)
        return;
    // Reading and decoding throw before the buffer or the form is touched.
    const QByteArray bytes = datafile::readFile(*name);
    QStringList lines;
    try {
        lines = datafile::decodeLines(bytes);
    } catch (const EEncodingError &) {
        throw EEncodingError(datafile::notDataFileMessage(*name));
    }
    m_form.lineBuffer().assign(lines);
    try {
        datafile::read(m_form);
    } catch (const EFileFormatError &e) {
        m_services.plainMessage(e.message());
        m_services.setMessage(e.message());
    }
}

void EntryCommands::SpeedButton3Click(QObject *)
{
    if (const auto fault = validation::check(m_form)) {
        m_services.plainMessage(fault->message);
        if (!fault->fieldName.isEmpty())
            m_services.focusField(fault->fieldName);
        return;
    }
    datafile::write(m_form);
    const std::optional<QString> chosen = m_services.saveFileName();
    if (!chosen)
        return;
    const QString name = finalFileName(*chosen);
    if (QFileInfo::exists(name) && m_services.confirm(replaceQuestion(name)) != EntryServices::Answer::Yes)
        return;
    datafile::writeFileAtomic(name, datafile::encodeLines(m_form.lineBuffer().strings()));
}

void EntryCommands::SpeedButton5Click(QObject *)
{
    m_services.closeForm();
}

void EntryCommands::SpeedButton7Click(QObject *)
{
    m_form.grid().setCurrentRow(1);
}

void EntryCommands::SpeedButton8Click(QObject *)
{
    DetailGrid &grid = m_form.grid();
    if (grid.currentRow() <= 1)
        m_services.InfoBox(kFirstReached);
    else
        grid.setCurrentRow(grid.currentRow() - 1);
}

void EntryCommands::SpeedButton9Click(QObject *)
{
    DetailGrid &grid = m_form.grid();
    if (grid.currentRow() >= grid.rowCount() - 1)
        m_services.InfoBox(kLastReached);
    else
        grid.setCurrentRow(grid.currentRow() + 1);
}

void EntryCommands::SpeedButton10Click(QObject *)
{
    m_form.grid().setCurrentRow(m_form.grid().rowCount() - 1);
}

void EntryCommands::SpeedButton11Click(QObject *)
{
    DetailGrid &grid = m_form.grid();
    const int row = grid.currentRow() + 1;
    grid.insertRows(row, 1);
    grid.setCurrentCell(row, 1);
}

void EntryCommands::SpeedButton12Click(QObject *)
{
    DetailGrid &grid = m_form.grid();
    if (grid.rowCount() <= 2) {
        for (int c = 1; c < DetailGrid::kColumnCount; ++c)
            grid.setCell(1, c, QString());
    } else {
        grid.removeRows(grid.currentRow(), 1);
    }
}

void EntryCommands::SpeedButton13Click(QObject *)
{
    DetailGrid &grid = m_form.grid();
    grid.insertRows(1, 1);
    grid.removeRows(2, grid.rowCount() - 2);
}
