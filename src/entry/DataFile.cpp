#include "DataFile.h"

#include "entry/EntryModel.h"
#include "platform/Cp950.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringView>

#include <cstring>

namespace datafile {
namespace {

const QStringList &tags()
{
    static const QStringList cached = [] {
        QStringList list;
        for (int i = 0; i <= 64; ++i)
            list.append(QStringLiteral("[%1#@]").arg(i));
        return list;
    }();
    return cached;
}

QString tag(int k)
{
    return k >= 0 && k < tags().size() ? tags().at(k) : QStringLiteral("[%1#@]").arg(k);
}

void put(QChar *&p, const QString &s)
{
    memcpy(static_cast<void *>(p), s.constData(), size_t(s.size()) * sizeof(QChar));
    p += s.size();
}

QString itemLine(const QStringList &cells, const QStringList &headers, const QString &emptyMark)
{
    const QStringList &t = tags();
    qsizetype size = 0;
    for (int c = 1; c < DetailGrid::kColumnCount; ++c)
        size += (cells.at(c).isEmpty() ? emptyMark.size() : cells.at(c).size()) + 2 * t.at(c).size()
            + headers.at(c).size();
    QString line(size, Qt::Uninitialized);
    QChar *p = line.data();
    for (int c = 1; c < DetailGrid::kColumnCount; ++c) {
        put(p, cells.at(c).isEmpty() ? emptyMark : cells.at(c));
        put(p, t.at(c));
        put(p, headers.at(c));
        put(p, t.at(c));
    }
    return line;
}

// First occurrence of `tag` ("[k#@]") in `text`, or -1.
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

// First occurrence of `needle` in `text`, or -1. Searches for the needle's
// last character first: in item lines the separator's "%" is rare while
// its "#" stands in every tag.
qsizetype findLast(QStringView text, QStringView needle)
{
    if (needle.isEmpty())
        return 0;
    const qsizetype back = needle.size() - 1;
    for (qsizetype from = back;;) {
        const qsizetype at = text.indexOf(needle.at(back), from);
        if (at < 0)
            return -1;
        if (text.mid(at - back, needle.size()) == needle)
            return at - back;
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
            int first = c;
            for (int e = 1; e < c; ++e) {
                if (headers.at(e) == headers.at(c)) {
                    first = e;
                    break;
                }
            }
            firstSame.append(first);
        }
    }

    // The first column 1..10 whose header equals `header`, or -1.
    int find(QStringView header, int k) const
    {
        // The writer puts tag k on column k: try that column first.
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
    const QStringList &known = tags();
    QStringView rest = line;
    int k = 0;
    while (!rest.isEmpty()) {
        ++k;
        const QString t = k < known.size() ? known.at(k) : tag(k);
        const qsizetype first = findTag(rest, t);
        if (first < 0)
            throw EFileFormatError(kFormatError);
        const QStringView value = rest.left(first);
        const QStringView tail = rest.mid(first + t.size());
        const qsizetype second = findTag(tail, t);
        if (second < 0)
            throw EFileFormatError(kFormatError);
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
    const int headerLines = qMax(form.HeaderLineCount, 0);
    const DetailGrid &grid = form.grid();
    lines.reserve(headerLines + grid.rowCount());
    for (int i = 0; i < headerLines; ++i)
        lines.append(QString());
    for (const HeaderField *f : form.fields())
        if (f->tabOrder() >= 0 && f->tabOrder() < headerLines)
            lines[f->tabOrder()] = f->name() + form.FieldSeparator + f->value();
    lines.append(kMarker);
    const QStringList &headers = grid.rowData(0);
    for (int r = 1; r < grid.rowCount(); ++r)
        lines.append(itemLine(grid.rowData(r), headers, form.EmptyCellMark));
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
    const qsizetype window = longestName + form.FieldSeparator.size();
    QHash<HeaderField *, QString> found;
    for (const QString &line : lines) {
        const qsizetype at = findLast(QStringView(line).left(window), form.FieldSeparator);
        if (at < 0)
            continue;
        if (HeaderField *f = byName.value(line.left(at)))
            found.insert(f, line.mid(at + form.FieldSeparator.size()));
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
            readItemLine(lines.at(j), columns, form.EmptyCellMark, cells);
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

QStringList splitLines(const QString &text)
{
    return cp950::splitLines(text);
}

QStringList decodeLines(const QByteArray &bytes)
{
    return cp950::decodeLines(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("無法讀取檔案「%1」：%2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EInOutError(QStringLiteral("無法讀取檔案「%1」：%2").arg(path, file.errorString()));
    return bytes;
}

QString notDataFileMessage(const QString &path)
{
    return QStringLiteral("無法讀取檔案「%1」：這不是本程式的申請資料檔").arg(path);
}

void writeFileAtomic(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    if (info.exists() && (!info.isFile() || !info.isWritable()))
        throw EInOutError(QStringLiteral("無法寫入檔案「%1」：檔案唯讀或不是一般檔案").arg(path));
    QSaveFile file(path);
    // Unbuffered: a buffered flush can lose a short write (a full disk, a
    // size limit) without reporting it, and commit would then move a
    // truncated file into place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw EInOutError(QStringLiteral("無法寫入檔案「%1」：%2").arg(path, file.errorString()));
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        throw EInOutError(QStringLiteral("無法寫入檔案「%1」：寫入不完整（磁碟已滿或無法寫入）").arg(path));
    }
    if (!file.commit())
        throw EInOutError(QStringLiteral("無法寫入檔案「%1」：%2").arg(path, file.errorString()));
}

} // namespace datafile
