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
#include <array>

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

// "[k#@]"; a reference that stays valid while the line is read.
const QString &tag(int k)
{
    if (k < tags().size())
        return tags().at(k);
    thread_local QString made;
    made = QStringLiteral("[%1#@]").arg(k);
    return made;
}

// Copies `s` to `p` and moves `p` past it.
void put(QChar *&p, QStringView s)
{
    std::copy(s.begin(), s.end(), p);
    p += s.size();
}

// Built in place at its final size: forty appends per line would cost the
// writer twice its time.
QString itemLine(const DetailGrid::Row &row, const DetailGrid::Row &headers, const QString &emptyMark)
{
    const auto cell = [&](int c) { return row.cell(c).isEmpty() ? QStringView(emptyMark) : row.cell(c); };
    const QStringList &t = tags();
    qsizetype size = 0;
    for (int c = 1; c < DetailGrid::kColumnCount; ++c)
        size += cell(c).size() + 2 * t.at(c).size() + headers.cell(c).size();
    QString line(size, Qt::Uninitialized);
    QChar *p = line.data();
    for (int c = 1; c < DetailGrid::kColumnCount; ++c) {
        put(p, cell(c));
        put(p, t.at(c));
        put(p, headers.cell(c));
        put(p, t.at(c));
    }
    return line;
}

// True when [p, p + n) equals [q, q + n): short texts, compared in place
// (a call to a general comparison costs more than comparing them).
bool same(const char16_t *p, const char16_t *q, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        if (p[i] != q[i])
            return false;
    return true;
}

// True when [p, p + size) holds `text`.
bool holds(const char16_t *p, qsizetype size, QStringView text)
{
    return size == text.size() && same(p, text.utf16(), size);
}

// First occurrence of `tag` ("[k#@]") in `text`, or -1. Cells are short:
// a plain scan for "[" and a comparison there is quicker than a general
// search for the tag.
qsizetype findTag(QStringView text, QStringView tag)
{
    const qsizetype size = tag.size();
    if (text.size() < size)
        return -1;
    const char16_t *const begin = text.utf16();
    const char16_t *const last = begin + text.size() - size;
    const char16_t *const t = tag.utf16();
    for (const char16_t *p = begin; p <= last; ++p)
        if (*p == u'[' && same(p + 1, t + 1, size - 1))
            return p - begin;
    return -1;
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
        if (k >= 1 && k < headers.size() && holds(header.utf16(), header.size(), headers.at(k)))
            return firstSame.at(k);
        for (int c = 1; c < headers.size(); ++c)
            if (holds(header.utf16(), header.size(), headers.at(c)))
                return c;
        return -1;
    }
};

// Calls `take(col, from, size)` for every cell of an item line that goes to
// a column (1..10), in the order they stand. Throws EFileFormatError when a
// tag is missing, after the cells before it.
template <typename Take>
void forEachCell(QStringView line, const Columns &columns, const QString &emptyMark, Take take)
{
    const QStringList &made = tags();
    qsizetype rest = 0;
    int k = 0;
    while (rest < line.size()) {
        ++k;
        const QString &t = k < made.size() ? made.at(k) : tag(k);
        const qsizetype first = findTag(line.sliced(rest), t);
        const qsizetype tail = rest + first + t.size();
        const qsizetype second = first < 0 ? -1 : findTag(line.sliced(tail), t);
        if (second < 0)
            throw EFileFormatError(msg(Msg::FormatError));
        const int col = columns.find(line.sliced(tail, second), k);
        if (col >= 1 && !holds(line.utf16() + rest, first, emptyMark))
            take(col, rest, first);
        // A cell whose header names no column is skipped whole, so its text
        // never leaks into the next cell.
        rest = tail + second + t.size();
    }
}

// Reads one item line into `row` (columns 1..10): an empty row becomes the
// line itself with the places of its cells; a row that holds cells the line
// may not set (or a line too long for a row's places) gets the line's
// cells. Throws EFileFormatError when a tag is missing; cells read before
// stay.
void readItemLine(const QString &line, const Columns &columns, const QString &emptyMark, DetailGrid::Row &row)
{
    if (!row.isEmpty() || line.size() > DetailGrid::Row::kMaxText) {
        forEachCell(line, columns, emptyMark, [&](int col, qsizetype from, qsizetype size) {
            row.set(col, QStringView(line).sliced(from, size));
        });
        return;
    }
    std::array<DetailGrid::Row::Span, DetailGrid::kColumnCount> found{};
    const auto keep = [&] {
        row.text = line;
        row.cells = found;
    };
    try {
        forEachCell(line, columns, emptyMark,
                    [&](int col, qsizetype from, qsizetype size) { found[col] = {qint32(from), qint32(size)}; });
    } catch (const EFileFormatError &) {
        keep();
        throw;
    }
    keep();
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
    const DetailGrid::Row &headers = grid.rowAt(0);
    for (int r = 1; r < grid.rowCount(); ++r)
        lines.append(itemLine(grid.rowAt(r), headers, kEmptyCellMark));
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
    std::array<bool, 128> inName{};
    for (HeaderField *f : form.fields()) {
        byName.insert(f->name(), f);
        longestName = qMax(longestName, f->name().size());
        for (QChar c : f->name())
            if (c.unicode() < inName.size())
                inName[c.unicode()] = true;
    }
    // Only a separator within the first longestName characters can follow a
    // field name, and only one after characters that names hold: a first
    // separator after any other character names no field, so no line is
    // searched beyond that.
    const qsizetype window = longestName + kFieldSeparator.size();
    QHash<HeaderField *, QString> found;
    for (const QString &line : lines) {
        qsizetype end = 0;
        while (end < line.size() && end < longestName && line.at(end).unicode() < inName.size()
               && inName[line.at(end).unicode()])
            ++end;
        // A separator right after them, or, should a name hold '#', one within them.
        qsizetype at = -1;
        if (QStringView(line).sliced(end).startsWith(kFieldSeparator))
            at = end;
        else if (inName[u'#'])
            at = QStringView(line).left(qMin(end + kFieldSeparator.size(), window)).indexOf(kFieldSeparator);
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
    // rows[0] stands in the header row's place.
    QList<DetailGrid::Row> rows(qMax<qsizetype>(m - d, 1));
    for (qsizetype r = 1; r < rows.size() && r < grid.rowCount(); ++r)
        rows[r] = grid.rowAt(int(r));
    try {
        for (qsizetype j = d + 1; j < m; ++j)
            readItemLine(lines.at(j), columns, kEmptyCellMark, rows[j - d]);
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
