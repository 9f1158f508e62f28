// The value rules of a masked edit field, without any widget: which
// positions of the shown text take input, which hold literals, the blank
// character, and how the field's value maps to and from the shown text.
// A mask has three ';'-separated parts: positions, save-literals flag, blank.
#pragma once

#include <QString>
#include <QList>

class EditMask {
public:
    // What an input position accepts.
    enum class Accept { LetterOrDigit, Digit, Letter, AnyChar, DigitOrSign };

    struct Position {
        bool input = false;     // false: a literal shown in the field
        QChar literal;          // the literal character when !input
        Accept accept = Accept::AnyChar;
        bool required = false;  // upper-case mask character ("A", "0", "L", "C")
    };

    EditMask() = default;  // no mask: free text
    explicit EditMask(const QString &mask);

    bool isEmpty() const { return m_positions.isEmpty(); }
    const QString &text() const { return m_mask; }
    // Number of positions of the shown text (inputs and literals).
    qsizetype length() const { return m_positions.size(); }
    qsizetype inputCount() const { return m_inputCount; }
    const Position &position(qsizetype index) const { return m_positions.at(index); }
    bool isInput(qsizetype index) const { return m_positions.at(index).input; }
    bool saveLiterals() const { return m_saveLiterals; }
    QChar blank() const { return m_blank; }
    // True when `c` may be keyed at shown position `index` (an input position).
    bool accepts(qsizetype index, QChar c) const;

    // The field's value from its shown text: characters at input positions
    // (and literals when they are saved), a blank reads as a space, trailing
    // unfilled positions are dropped.
    QString valueFromText(const QString &shown) const;
    // The shown text for a value: the value's characters go into the input
    // positions in order (a space shows as the blank), literals in place,
    // unfilled positions as the blank; characters beyond the last input
    // position are dropped.
    QString textFromValue(const QString &value) const;
    // The value as the field holds it after setting `value`
    // (valueFromText(textFromValue(value))).
    QString normalise(const QString &value) const;
    // Shown-text index of the n-th input position (0-based), or -1.
    qsizetype inputIndex(qsizetype n) const;

private:
    QString m_mask;
    QList<Position> m_positions;
    qsizetype m_inputCount = 0;
    bool m_saveLiterals = true;
    QChar m_blank = QLatin1Char('_');
};
