/*
 * Decides whether the form may be saved and words the refusal. check first looks at what must be
 * filled in, with its length or number form, and then at whether every text, required or not, can
 * go into the file. It returns at the first fault, which names either a header field or a grid
 * cell. Column rules come from one table and apply only where the header text carries the required
 * mark.
 */
#include "Validation.h"

#include "entry/EntryModel.h"
#include "platform/Cp950.h"
#include "resources/Messages.h"

namespace validation {
namespace {

constexpr ColumnRule bytes(int maxBytes)
{
    return ColumnRule{maxBytes, false};
}
// The 0 is not a limit here: check tests wholeNumber first and then does not read maxBytes.
constexpr ColumnRule kWholeNumber{0, true};

// Item columns 1 to 10.
constexpr ColumnRule kRules[10] = {
    kWholeNumber,  // item number
    bytes(16),     // export declaration
    bytes(12),     // commodity code
    bytes(60),     // commodity name
    bytes(100),    // 規格: size and grade
    bytes(50),     // model
    kWholeNumber,  // quantity
    bytes(4),      // unit
    bytes(40),     // brand
    kWholeNumber,  // weight
};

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

std::optional<Fault> unencodable(const QString &text, const QString &label, const QString &fieldName, int row, int col)
{
    const qsizetype at = cp950::firstUnencodable(text);
    if (at < 0)
        return std::nullopt;
    return Fault{unencodableMessage(label, cp950::characterAt(text, at)), fieldName, row, col};
}

} // namespace

ColumnRule columnRule(int col)
{
    return col >= 1 && col <= 10 ? kRules[col - 1] : ColumnRule{};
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

std::optional<Fault> check(const EntryModel &form)
{
    for (const HeaderField *f : form.fields()) {
        // A masked value has lost its trailing blanks, and the required fields do not save
        // literals, so one that shows only blanks and slashes is empty here.
        if (f->kind() == HeaderKind::MaskedEdit && f->required() && f->value().isEmpty())
            return Fault{headerMissingMessage(), f->name()};
    }

    const DetailGrid &grid = form.grid();
    for (int r = 1; r < grid.rowCount(); ++r) {
        for (int c = 1; c <= 10; ++c) {
            const QString header = grid.headerText(c);
            if (!header.contains(kRequiredMark))
                continue;
            // Length and number form are judged on the trimmed text; the cell itself is not
            // changed. In the unit column two Chinese characters fill the 4 bytes and a third is
            // refused.
            const QString v = trimmed(grid.cell(r, c));
            if (v.isEmpty())
                return Fault{emptyCellMessage(header), QString(), r, c};
            const ColumnRule rule = columnRule(c);
            if (rule.wholeNumber) {
                if (!isWholeNumber(v))
                    return Fault{notNumberMessage(header), QString(), r, c};
            } else if (cp950::byteLength(v) > rule.maxBytes) {
                return Fault{tooLongMessage(header, rule.maxBytes), QString(), r, c};
            }
        }
    }

    // What the file cannot hold faithfully is refused before anything is written.
    for (const HeaderField *f : form.fields()) {
        const QString v = f->value();
        if (auto fault = unencodable(v, f->caption(), f->name(), -1, -1))
            return fault;
        // The file is made of lines, so a break inside a value would split its line.
        if (v.contains(QLatin1Char('\r')) || v.contains(QLatin1Char('\n')))
            return Fault{lineEndMessage(f->caption()), f->name()};
    }
    // Starts at row 0 because the header texts are checked too. Cells are taken untrimmed, so a
    // line break at the end of a cell, which the pass above trims away, is still found.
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
