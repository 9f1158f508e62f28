#include "HeaderField.h"

#include "controls/CodeChoice.h"
#include "platform/Cp950.h"

HeaderField::HeaderField(Design design, QObject *parent) : QObject(parent), m_design(std::move(design))
{
    setObjectName(m_design.name);
}

// The mask is read from the base's design because the parameter has already been moved from.
MaskedField::MaskedField(Design design, QObject *parent)
    : HeaderField(std::move(design), parent), m_mask(this->design().mask)
{
}

void MaskedField::setValue(const QString &value)
{
    const QString v = m_mask.normalise(value);
    if (v == m_value)
        return;
    m_value = v;
    Q_EMIT valueChanged();
}

QString MaskedField::displayText() const
{
    return m_mask.textFromValue(m_value);
}

void MaskedField::setDisplayText(const QString &shown)
{
    setValue(m_mask.valueFromText(shown));
}

bool MaskedField::fitsMaxLength(const QString &text) const
{
    // Chinese characters take two bytes each in CP950, so a limit of 20 holds ten of them.
    return hasMask() || maxLength() <= 0 || cp950::byteLength(text) <= maxLength();
}

QString MaskedField::clipToMaxLength(const QString &text) const
{
    return fitsMaxLength(text) ? text : cp950::clipToByteLength(text, maxLength());
}

CodeBoxField::CodeBoxField(Design design, QObject *parent) : HeaderField(std::move(design), parent) {}

QString CodeBoxField::value() const
{
    return codechoice::codeOf(Values(), m_index);
}

void CodeBoxField::setValue(const QString &code)
{
    apply(code, codechoice::entryOf(Values(), code));
}

void CodeBoxField::setItemIndex(int index)
{
    const int entry = codechoice::validEntry(index, Values().size());
    apply(codechoice::codeOf(Values(), entry), entry);
}

void CodeBoxField::apply(const QString &shown, int index)
{
    const QString before = value();
    const bool shownChanged = shown != m_shown;
    const bool indexChanged = index != m_index;
    // Both members are set before the first signal, so a slot never sees a new code with an old
    // index.
    m_shown = shown;
    m_index = index;
    if (shownChanged)
        Q_EMIT shownCodeChanged(m_shown);
    if (indexChanged)
        Q_EMIT itemIndexChanged(m_index);
    if (shownChanged || indexChanged || before != value())
        Q_EMIT valueChanged();
}
