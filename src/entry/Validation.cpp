#include "Validation.h"

#include "entry/EntryModel.h"
#include "platform/Cp950.h"

namespace validation {
namespace {

constexpr int kLimits[10] = {-1, 16, 12, 60, 100, 50, -1, 4, 40, -1};

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

std::optional<Fault> unencodable(const QString &text, const QString &label, const QString &fieldName, int row, int col)
{
    const qsizetype at = cp950::firstUnencodable(text);
    if (at < 0)
        return std::nullopt;
    const qsizetype len = text.at(at).isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
    return Fault{unencodableMessage(label, text.mid(at, len)), fieldName, row, col};
}

} // namespace

int columnLimit(int col)
{
    return col >= 1 && col <= 10 ? kLimits[col - 1] : 0;
}

QString trimmed(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

bool isWholeNumber(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < n && (text.at(i) == QLatin1Char('$') || text.at(i) == QLatin1Char('x') || text.at(i) == QLatin1Char('X'))) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text.at(i) == QLatin1Char('0')
               && (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    if (i >= n)
        return false;
    const qint64 limit = negative ? 2147483648LL : 2147483647LL;
    qint64 value = 0;
    for (; i < n; ++i) {
        const int d = hexDigit(text.at(i));
        if (d < 0 || d >= base)
            return false;
        value = value * base + d;
        if (value > limit)
            return false;
    }
    return true;
}

QString emptyCellMessage(const QString &header)
{
    return QStringLiteral("請輸入") + header + QStringLiteral("欄位完整資料!!");
}

QString tooLongMessage(const QString &header, int limit)
{
    return QStringLiteral("輸入") + header + QStringLiteral("欄位資料過長!!,\n\r請輸入") + QString::number(limit)
        + QStringLiteral("碼即可");
}

QString notNumberMessage(const QString &header)
{
    return QStringLiteral("請輸入") + header + QStringLiteral("欄位資料為數字!!");
}

QString unencodableMessage(const QString &label, const QString &character)
{
    return QStringLiteral("輸入") + label + QStringLiteral("欄位資料含有無法存檔的字元「") + character
        + QStringLiteral("」!!");
}

QString lineEndMessage(const QString &label)
{
    return QStringLiteral("輸入") + label + QStringLiteral("欄位資料不可換行!!");
}

std::optional<Fault> check(const EntryModel &form)
{
    for (const HeaderField *f : form.fields()) {
        if (f->kind() == FieldKind::MaskedEdit && f->tag() == 1 && f->value().isEmpty())
            return Fault{kHeaderMissing, f->name()};
    }

    const DetailGrid &grid = form.grid();
    for (int r = 1; r < grid.rowCount(); ++r) {
        for (int c = 1; c <= 10; ++c) {
            const QString header = grid.headerText(c);
            if (!header.contains(form.RequiredMark))
                continue;
            const QString v = trimmed(grid.cell(r, c));
            if (v.isEmpty())
                return Fault{emptyCellMessage(header), QString(), r, c};
            const int lim = columnLimit(c);
            if (cp950::byteLength(v) > lim) {
                if (lim != -1)
                    return Fault{tooLongMessage(header, lim), QString(), r, c};
                if (!isWholeNumber(v))
                    return Fault{notNumberMessage(header), QString(), r, c};
            }
        }
    }

    // What the file cannot hold faithfully is refused before anything is written.
    for (const HeaderField *f : form.fields()) {
        const QString v = f->value();
        if (auto fault = unencodable(v, f->caption(), f->name(), -1, -1))
            return fault;
        if (v.contains(QLatin1Char('\r')) || v.contains(QLatin1Char('\n')))
            return Fault{lineEndMessage(f->caption()), f->name()};
    }
    for (int r = 0; r < grid.rowCount(); ++r) {
        for (int c = 1; c <= 10; ++c) {
            const QString v = grid.cell(r, c);
            if (auto fault = unencodable(v, grid.headerText(c), QString(), r, c))
                return fault;
            if (v.contains(QLatin1Char('\r')) || v.contains(QLatin1Char('\n')))
                return Fault{lineEndMessage(grid.headerText(c)), QString(), r, c};
        }
    }
    return std::nullopt;
}

} // namespace validation
