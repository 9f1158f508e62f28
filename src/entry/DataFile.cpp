#include "DataFile.h"

#include "entry/EntryModel.h"
#include "platform/Cp950.h"
#include "resources/Messages.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringView>

#include <algorithm>

namespace datafile {
namespace {

// The tags "[k#@]" that stand twice behind cell k of an item line, made
// once for the ten columns and some more.
const QStringList &tags()
{
    static const QStringList made = [] {
        QStringList list;
        for (int k = 0; k <= 64; ++k)
            list.append(QStringLiteral("[%1#@]").arg(k));
        return list;
    }();
    return made;
}

QString tag(int k)
{
    return k < tags().size() ? tags().at(k) : QStringLiteral("[%1#@]").arg(k);
}

// Copies `s` to `p` and moves `p` past it.
void put(QChar *&p, const QString &s)
{
    std::copy(s.begin(), s.end(), p);
    p += s.size();
}

// Built in place at its final size: forty appends per line would cost the
// writer twice its time.
QString itemLine(const QStringList &cells, const QStringList &headers, const QString &emptyMark)
{
    const auto cell = [&](int c) -> const QString & { return cells.at(c).isEmpty() ? emptyMark : cells.at(c); };
    const QStringList &t = tags();
    qsizetype size = 0;
    for (int c = 1; c < DetailGrid::kColumnCount; ++c)
        size += cell(c).size() + 2 * t.at(c).size() + headers.at(c).size();
    QString line(size, Qt::Uninitialized);
    QChar *p = line.data();
    for (int c = 1; c < DetailGrid::kColumnCount; ++c) {
        put(p, cell(c));
        put(p, t.at(c));
        put(p, headers.at(c));
        put(p, t.at(c));
    }
    return line;
}

// First occurrence of `tag` ("[k#@]") in `text`, or -1. A scan for "["
// and a comparison there is quicker than a general search for the tag.
qsizetype findTag(QStringView text, QStringView tag)
{
    for (qsizetype from = 0;;) {
        const qsizetype at = text.indexOf(QLatin1Char('['), from);
        if (at < 0 || text.size() - at < tag.size())
            return -1;
        if (text.mid(at, tag.size()) == tag)
            return at;
        from = at + 1;
    }
}

// The grid's header texts with, for each column, the first column that
// carries the same text: a cell goes to the first matching column.
struct Columns {
    QStringList headers;   // row 0, columns 0..10 (column 0 is never matched)
    QList<int> firstSame;  // firstSame[c]: first column 1..10 with headers[c]

    explicit Columns(const DetailGrid &grid)
    {
        for (int c = 0; c < DetailGrid::kColumnCount; ++c) {
            headers.append(grid.headerText(c));
            firstSame.append(c == 0 ? 0 : int(headers.indexOf(headers.at(c), 1)));
        }
    }

    // The first column 1..10 whose header equals `header`, or -1.
    int find(QStringView header, int k) const
    {
        // The writer puts cell k in column k: that column is tried first,
        // which spares most comparisons.
        if (k >= 1 && k < headers.size() && headers.at(k) == header)
            return firstSame.at(k);
        for (int c = 1; c < headers.size(); ++c)
            if (headers.at(c) == header)
                return c;
        return -1;
    }
};

// Reads one item line into `cells` (columns 0..10, column 0 untouched). Throws
// EFileFormatError when a tag is missing; cells read before stay.
void readItemLine(QStringView line, const Columns &columns, const QString &emptyMark, QStringList &cells)
{
    QStringView rest = line;
    int k = 0;
    while (!rest.isEmpty()) {
        const QString t = tag(++k);
        const qsizetype first = findTag(rest, t);
        if (first < 0)
            throw EFileFormatError(msg(Msg::FormatError));
        const QStringView value = rest.left(first);
        const QStringView tail = rest.mid(first + t.size());
        const qsizetype second = findTag(tail, t);
        if (second < 0)
            throw EFileFormatError(msg(Msg::FormatError));
        const QStringView header = tail.left(second);
        // A cell whose header names no column is skipped whole, so its text
        // never leaks into the next cell.
        rest = tail.mid(second + t.size());
        const int col = columns.find(header, k);
        if (col >= 1 && value != emptyMark)
            cells[col] = value.toString();
    }
}

} // namespace

QStringList buildLines(const EntryModel &form)
{
    QStringList lines;
    const int headerLines = kHeaderLineCount;
    const DetailGrid &grid = form.grid();
    lines.reserve(headerLines + grid.rowCount());
    for (int i = 0; i < headerLines; ++i)
        lines.append(QString());
    for (const HeaderField *f : form.fields())
        if (f->tabOrder() >= 0 && f->tabOrder() < headerLines)
            lines[f->tabOrder()] = f->name() + kFieldSeparator + f->value();
    lines.append(kMarker);
    const QStringList &headers = grid.rowData(0);
    for (int r = 1; r < grid.rowCount(); ++r)
        lines.append(itemLine(grid.rowData(r), headers, kEmptyCellMark));
    return lines;
}

void write(EntryModel &form)
{
    form.lineBuffer().assign(buildLines(form));
}

void readLines(EntryModel &form, const QStringList &lines)
{
    // Header values: a later line naming the same field overrides an earlier one.
    QHash<QString, HeaderField *> byName;
    qsizetype longestName = 0;
    for (HeaderField *f : form.fields()) {
        byName.insert(f->name(), f);
        longestName = qMax(longestName, f->name().size());
    }
    // Only a separator within the first longestName characters can follow a
    // field name; a later first one names no field, so no line is searched
    // beyond that.
    const qsizetype window = longestName + kFieldSeparator.size();
    QHash<HeaderField *, QString> found;
    for (const QString &line : lines) {
        const qsizetype at = QStringView(line).left(window).indexOf(kFieldSeparator);
        if (at < 0)
            continue;
        if (HeaderField *f = byName.value(line.left(at)))
            found.insert(f, line.mid(at + kFieldSeparator.size()));
    }
    for (HeaderField *f : form.fields()) {
        const auto it = found.constFind(f);
        if (it != found.constEnd())
            f->setValue(*it);
    }

    const qsizetype m = lines.size();
    qsizetype d = lines.indexOf(kMarker);
    if (d < 0)
        d = m;
    DetailGrid &grid = form.grid();
    const Columns columns(grid);

    // The row count becomes m - d; rows that stay keep the cells the file
    // does not set (after the load command's clear they are all empty).
    QList<QStringList> rows(qMax<qsizetype>(m - d - 1, 0));
    for (qsizetype r = 0; r < rows.size() && r + 1 < grid.rowCount(); ++r)
        rows[r] = grid.rowData(int(r) + 1);
    try {
        for (qsizetype j = d + 1; j < m; ++j) {
            QStringList &cells = rows[j - d - 1];
            cells.resize(DetailGrid::kColumnCount);
            readItemLine(lines.at(j), columns, kEmptyCellMark, cells);
        }
    } catch (const EFileFormatError &) {
        grid.assignRows(std::move(rows));
        throw;
    }
    grid.assignRows(std::move(rows));
}

void read(EntryModel &form)
{
    readLines(form, form.lineBuffer().strings());
}

QByteArray encodeLines(const QStringList &lines)
{
    return cp950::encodeLines(lines, u"\r\n");
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(msg(Msg::CannotRead).arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EInOutError(msg(Msg::CannotRead).arg(path, file.errorString()));
    return bytes;
}

QString notDataFileMessage(const QString &path)
{
    return msg(Msg::CannotRead).arg(path, msg(Msg::NotDataFile));
}

void writeFileAtomic(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    if (info.exists() && (!info.isFile() || !info.isWritable()))
        throw EInOutError(msg(Msg::CannotWrite).arg(path, msg(Msg::NotWritableFile)));
    QSaveFile file(path);
    // Unbuffered: a buffered flush can lose a short write (a full disk, a
    // size limit) without reporting it, and commit would then move a
    // truncated file into place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw EInOutError(msg(Msg::CannotWrite).arg(path, file.errorString()));
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        throw EInOutError(msg(Msg::CannotWrite).arg(path, msg(Msg::WriteIncomplete)));
    }
    if (!file.commit())
        throw EInOutError(msg(Msg::CannotWrite).arg(path, file.errorString()));
}

} // namespace datafile
