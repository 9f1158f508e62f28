/*
 * Parses a mask once into a list of positions, then maps between the text a field shows and the
 * value it stores. The constructor settles flag, blank and positions, and the other methods only
 * read them. textFromValue and valueFromText walk the same list in opposite directions, and
 * normalise runs one after the other to get the form a field keeps. Neither mapping asks accepts,
 * which judges one character at one position.
 */
#include "EditMask.h"

#include <QStringList>

EditMask::EditMask(const QString &mask) : m_mask(mask)
{
    QStringList parts = mask.split(QLatin1Char(';'));
    QString positions = mask;
    // The last two parts are taken from the end and the rest is joined again, so a ';' among the
    // positions stays a literal. "aaa;0;_" gives positions "aaa", literals not saved and blank
    // '_'.
    if (parts.size() >= 3) {
        const QString blank = parts.takeLast();
        m_blank = blank.isEmpty() ? QLatin1Char('_') : blank.at(0);
        m_saveLiterals = parts.takeLast() != QLatin1String("0");
        positions = parts.join(QLatin1Char(';'));
    } else if (parts.size() == 2) {
        m_saveLiterals = parts.at(1) != QLatin1String("0");
        positions = parts.at(0);
    }

    for (qsizetype i = 0; i < positions.size(); ++i) {
        const QChar c = positions.at(i);
        Position p;
        p.input = true;
        switch (c.unicode()) {
        case 'A': p.required = true; [[fallthrough]];
        case 'a': p.accept = Accept::LetterOrDigit; break;
        case '0': p.required = true; [[fallthrough]];
        case '9': p.accept = Accept::Digit; break;
        case 'L': p.required = true; [[fallthrough]];
        case 'l': p.accept = Accept::Letter; break;
        case 'C': p.required = true; [[fallthrough]];
        case 'c': p.accept = Accept::AnyChar; break;
        case '#': p.accept = Accept::DigitOrSign; break;
        case '>': case '<': case '!':
            continue;  // case and blank directives take no position
        case '\\':
            // The escaped character becomes a literal; a backslash at the very end has nothing to
            // escape and stands for itself.
            if (i + 1 < positions.size())
                ++i;
            p.input = false;
            p.literal = positions.at(i);
            break;
        default:
            p.input = false;
            p.literal = c;
            break;
        }
        if (p.input)
            ++m_inputCount;
        m_positions.append(p);
    }
}

bool EditMask::accepts(qsizetype index, QChar c) const
{
    if (index < 0 || index >= m_positions.size() || !m_positions.at(index).input)
        return false;
    // Only ASCII digits count here, while the letter classes take any Unicode letter, Chinese
    // characters included.
    const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    switch (m_positions.at(index).accept) {
    case Accept::LetterOrDigit: return c.isLetterOrNumber();
    case Accept::Digit: return digit;
    case Accept::Letter: return c.isLetter();
    case Accept::AnyChar: return true;
    case Accept::DigitOrSign: return digit || c == QLatin1Char('+') || c == QLatin1Char('-');
    }
    return false;
}

QString EditMask::valueFromText(const QString &shown) const
{
    if (isEmpty())
        return shown;
    QString value;
    value.reserve(m_positions.size());
    for (qsizetype i = 0; i < m_positions.size(); ++i) {
        const Position &p = m_positions.at(i);
        if (p.input) {
            // Shown text that is too short counts as unfilled. With "aaa;0;_", "A_B" gives "A B"
            // and "A__" gives "A": inner gaps keep their place.
            const QChar c = i < shown.size() ? shown.at(i) : m_blank;
            value.append(c == m_blank ? QChar(QLatin1Char(' ')) : c);
        } else if (m_saveLiterals) {
            value.append(p.literal);
        }
    }
    qsizetype end = value.size();
    while (end > 0 && value.at(end - 1) == QLatin1Char(' '))
        --end;
    value.truncate(end);
    return value;
}

QString EditMask::textFromValue(const QString &value) const
{
    if (isEmpty())
        return value;
    QString shown;
    shown.reserve(m_positions.size());
    // Counts value characters apart from shown positions. With "aa/99;0;_" the value "AB1" shows
    // as "AB/1_"; with flag 1 the value "AB/1" gives the same text.
    qsizetype next = 0;
    for (qsizetype i = 0; i < m_positions.size(); ++i) {
        const Position &p = m_positions.at(i);
        if (!p.input) {
            shown.append(p.literal);
            if (m_saveLiterals)
                ++next;  // a saved value holds the literal in its place
            continue;
        }
        const QChar c = next < value.size() ? value.at(next) : QChar(QLatin1Char(' '));
        ++next;
        shown.append(c == QLatin1Char(' ') ? m_blank : c);
    }
    return shown;
}

QString EditMask::normalise(const QString &value) const
{
    return isEmpty() ? value : valueFromText(textFromValue(value));
}

qsizetype EditMask::inputIndex(qsizetype n) const
{
    // The && skips the decrement at a literal, so n counts inputs only: with "aa/99", n = 2 gives
    // index 3. A negative n never matches and gives -1.
    for (qsizetype i = 0; i < m_positions.size(); ++i)
        if (m_positions.at(i).input && n-- == 0)
            return i;
    return -1;
}
