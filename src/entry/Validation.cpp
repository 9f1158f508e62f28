#include "Validation.h"

#include "entry/EditMask.h"
#include "entry/EntryModel.h"
#include "platform/Cp950.h"
#include "resources/Messages.h"

namespace validation {
namespace {

// Gives 0 to 15 whatever the base; the caller must refuse a digit that is too large for its base.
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

Fault headerFault(FaultKind kind, const appform::FieldDesign &field)
{
    Fault f;
    f.kind = kind;
    f.fieldName = field.name;
    f.label = field.caption;
    return f;
}

Fault cellFault(FaultKind kind, int row, int col, const QString &header, int limit = 0)
{
    Fault f;
    f.kind = kind;
    f.row = row;
    f.col = col;
    f.label = header;
    f.limit = limit;
    return f;
}

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

// What the file cannot hold faithfully in `text`.
std::optional<Fault> unsaveable(const QString &text, Fault where)
{
    if (const qsizetype at = cp950::firstUnencodable(text); at >= 0) {
        where.kind = FaultKind::Unencodable;
        where.character = cp950::characterAt(text, at);
        return where;
    }
    if (hasLineBreak(text)) {
        where.kind = FaultKind::LineBreak;
        return where;
    }
    return std::nullopt;
}

// The checks over any form: `Form` gives value(field), itemCount(),
// cell(row, col) for rows 1..itemCount and header(col).
template <class Form>
std::optional<Fault> checkForm(const Form &form)
{
    const QList<appform::FieldDesign> &fields = appform::headerFields();
    for (const appform::FieldDesign &f : fields) {
        if (f.kind == HeaderKind::MaskedEdit && f.required && form.value(f.name).isEmpty())
            return headerFault(FaultKind::HeaderMissing, f);
    }

    const int rows = form.itemCount();
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= appform::kItemColumnCount; ++c) {
            const QString header = form.header(c);
            if (!header.contains(kRequiredMark))
                continue;
            const QString v = trimmed(form.cell(r, c));
            if (v.isEmpty())
                return cellFault(FaultKind::CellEmpty, r, c, header);
            const ColumnRule rule = columnRule(c);
            if (rule.wholeNumber) {
                if (!isWholeNumber(v))
                    return cellFault(FaultKind::NotWholeNumber, r, c, header);
            } else if (cp950::byteLength(v) > rule.maxBytes) {
                return cellFault(FaultKind::CellTooLong, r, c, header, rule.maxBytes);
            }
        }
    }

    // What the file cannot hold faithfully is refused before anything is written.
    for (const appform::FieldDesign &f : fields)
        if (auto fault = unsaveable(form.value(f.name), headerFault(FaultKind::Unencodable, f)))
            return fault;
    for (int r = form.firstCheckedRow(); r <= rows; ++r)
        for (int c = 1; c <= appform::kItemColumnCount; ++c)
            if (auto fault = unsaveable(form.cell(r, c), cellFault(FaultKind::Unencodable, r, c, form.header(c))))
                return fault;
    return std::nullopt;
}

// Plain data under the definition's column headers.
struct PlainForm {
    const HeaderValues &values;
    const QList<QStringList> &items;
    // What the field would hold, so what the file would hold: a masked
    // field keeps the characters at its input positions only (a lone blank
    // is empty there, as it is on the entry form).
    QString value(const QString &field) const
    {
        const QString v = values.value(field);
        const appform::FieldDesign *design = appform::headerField(field);
        return design && !design->mask.isEmpty() ? EditMask(design->mask).normalise(v) : v;
    }
    int itemCount() const { return int(items.size()); }
    QString cell(int row, int col) const { return items.at(row - 1).value(col - 1); }
    QString header(int col) const { return appform::itemColumn(col).header; }
    int firstCheckedRow() const { return 1; }
};

// The model: its fields' values and its grid, header row included (its
// texts are data there).
struct ModelForm {
    const EntryModel &model;
    QString value(const QString &field) const { return model.field(field)->value(); }
    int itemCount() const { return model.grid().itemRowCount(); }
    QString cell(int row, int col) const { return model.grid().cell(row, col); }
    QString header(int col) const { return model.grid().headerText(col); }
    int firstCheckedRow() const { return 0; }
};

} // namespace

ColumnRule columnRule(int col)
{
    const appform::ItemColumn &c = appform::itemColumn(col);
    return ColumnRule{c.maxBytes, c.wholeNumber};
}

QString trimmed(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Unlike QString::trimmed, this keeps wider Unicode spaces, so a cell holding just an
    // ideographic space (U+3000) does not count as empty.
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
    // The sign must come before the hex mark: "-$10" is a number, "$-10" is not.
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
    // Nothing is left after the sign or prefix, as in "", "-" or "0x".
    if (i >= n)
        return false;
    // The negative side reaches one further: "-2147483648" passes, "2147483648" does not. Hex
    // keeps the same limits, so "$FFFFFFFF" is refused and not read as -1.
    const qint64 limit = negative ? 2147483648LL : 2147483647LL;
    qint64 value = 0;
    for (; i < n; ++i) {
        const int d = hexDigit(text.at(i));
        if (d < 0 || d >= base)
            return false;
        value = value * base + d;
        // Testing after each digit keeps value within 2147483648 before the next multiplication,
        // so qint64 cannot overflow however long the text is.
        if (value > limit)
            return false;
    }
    return true;
}

QString headerMissingMessage()
{
    return msg(Msg::HeaderMissing);
}

QString emptyCellMessage(const QString &header)
{
    return msg(Msg::CellEmpty).arg(header);
}

QString tooLongMessage(const QString &header, int limit)
{
    // Both arguments go in with one call, so a "%2" inside the header text is not replaced by the
    // limit.
    return msg(Msg::CellTooLong).arg(header, QString::number(limit));
}

QString notNumberMessage(const QString &header)
{
    return msg(Msg::CellNotNumber).arg(header);
}

QString unencodableMessage(const QString &label, const QString &character)
{
    return msg(Msg::CellCannotHold).arg(label, character);
}

QString lineEndMessage(const QString &label)
{
    return msg(Msg::CellLineBreak).arg(label);
}

bool Fault::isCellRuleFault() const
{
    return kind == FaultKind::CellEmpty || kind == FaultKind::CellTooLong || kind == FaultKind::NotWholeNumber;
}

QString Fault::message() const
{
    switch (kind) {
    case FaultKind::HeaderMissing: return headerMissingMessage();
    case FaultKind::CellEmpty: return emptyCellMessage(label);
    case FaultKind::CellTooLong: return tooLongMessage(label, limit);
    case FaultKind::NotWholeNumber: return notNumberMessage(label);
    case FaultKind::Unencodable: return unencodableMessage(label, character);
    case FaultKind::LineBreak: return lineEndMessage(label);
    }
    return QString();
}

std::optional<Fault> check(const HeaderValues &header, const QList<QStringList> &items)
{
    return checkForm(PlainForm{header, items});
}

std::optional<Fault> check(const EntryModel &form)
{
    return checkForm(ModelForm{form});
}

} // namespace validation
