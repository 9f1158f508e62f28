#include "DataFile.h"

#include "entry/EntryModel.h"
#include "platform/Cp950.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringView>

namespace datafile {
namespace {

QString tag(int k)
{
    static const QStringList cached = [] {
        QStringList tags;
        for (int i = 0; i <= 64; ++i)
            tags.append(QStringLiteral("[%1#@]").arg(i));
        return tags;
    }();
    return k >= 0 && k < cached.size() ? cached.at(k) : QStringLiteral("[%1#@]").arg(k);
}

QString itemLine(const DetailGrid &grid, int row, const QString &emptyMark)
{
    QString line;
    line.reserve(256);
    for (int c = 1; c < DetailGrid::kColumnCount; ++c) {
        const QString &t = tag(c);
        const QString text = grid.cell(row, c);
        line += text.isEmpty() ? emptyMark : text;
        line += t;
        line += grid.headerText(c);
        line += t;
    }
    return line;
}

// Reads one item line into `cells` (columns 1..10 at 0..9). Throws
// EFileFormatError when a tag is missing; cells read before stay.
void readItemLine(QStringView line, const QStringList &headers, const QString &emptyMark, QStringList &cells)
{
    QStringView rest = line;
    int k = 0;
    while (!rest.isEmpty()) {
        const QString t = tag(++k);
        const qsizetype first = rest.indexOf(t);
        if (first < 0)
            throw EFileFormatError(kFormatError);
        const QStringView value = rest.left(first);
        const QStringView tail = rest.mid(first + t.size());
        const qsizetype second = tail.indexOf(t);
        if (second < 0)
            throw EFileFormatError(kFormatError);
        const QStringView header = tail.left(second);
        // A cell whose header names no column is skipped whole, so its text
        // never leaks into the next cell.
        rest = tail.mid(second + t.size());
        for (qsizetype c = 1; c < headers.size(); ++c) {
            if (headers.at(c) == header) {
                if (value != emptyMark)
                    cells[c - 1] = value.toString();
                break;
            }
        }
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
    for (int r = 1; r < grid.rowCount(); ++r)
        lines.append(itemLine(grid, r, form.EmptyCellMark));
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
    for (HeaderField *f : form.fields())
        byName.insert(f->name(), f);
    QHash<HeaderField *, QString> found;
    for (const QString &line : lines) {
        const qsizetype at = line.indexOf(form.FieldSeparator);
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
    QStringList headers;
    for (int c = 0; c < DetailGrid::kColumnCount; ++c)
        headers.append(grid.headerText(c));  // column 0 is never matched

    QList<QStringList> rows(qMax<qsizetype>(m - d - 1, 0), QStringList(DetailGrid::kColumnCount - 1));
    try {
        for (qsizetype j = d + 1; j < m; ++j)
            readItemLine(lines.at(j), headers, form.EmptyCellMark, rows[j - d - 1]);
    } catch (const EFileFormatError &) {
        grid.assignItemRows(rows);
        throw;
    }
    grid.assignItemRows(rows);
}

void read(EntryModel &form)
{
    readLines(form, form.lineBuffer().strings());
}

QByteArray encodeLines(const QStringList &lines)
{
    qsizetype size = 0;
    for (const QString &line : lines)
        size += line.size() + 2;
    QString text;
    text.reserve(size);
    for (const QString &line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return cp950::encode(text);
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    const QChar *p = text.constData();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && p[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QStringList decodeLines(const QByteArray &bytes)
{
    return splitLines(cp950::decode(bytes));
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
