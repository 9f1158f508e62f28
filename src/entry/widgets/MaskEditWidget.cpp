#include "entry/widgets/MaskEditWidget.h"

#include "entry/EditMask.h"
#include "entry/HeaderField.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QValidator>

namespace {

// Refuses an edit that would make an unmasked field longer than its
// MaxLength in CP950 bytes (a Chinese character counts two).
class ByteLengthValidator : public QValidator {
public:
    ByteLengthValidator(const MaskedField *field, QObject *parent) : QValidator(parent), m_field(field) {}
    State validate(QString &input, int &) const override
    {
        return m_field->fitsMaxLength(input) ? Acceptable : Invalid;
    }

private:
    const MaskedField *m_field;
};

} // namespace

MaskEditWidget::MaskEditWidget(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, &MaskEditWidget::takeInput);
}

QString MaskEditWidget::qtInputMask(const EditMask &mask)
{
    if (mask.isEmpty())
        return {};
    QString qt;
    for (qsizetype i = 0; i < mask.length(); ++i) {
        const EditMask::Position &p = mask.position(i);
        if (!p.input) {
            qt += QLatin1Char('\\');
            qt += p.literal;
            continue;
        }
        switch (p.accept) {
        case EditMask::Accept::LetterOrDigit: qt += QLatin1Char(p.required ? 'N' : 'n'); break;
        case EditMask::Accept::Digit: qt += QLatin1Char(p.required ? '9' : '0'); break;
        case EditMask::Accept::Letter: qt += QLatin1Char(p.required ? 'A' : 'a'); break;
        case EditMask::Accept::AnyChar: qt += QLatin1Char(p.required ? 'X' : 'x'); break;
        case EditMask::Accept::DigitOrSign: qt += QLatin1Char('#'); break;
        }
    }
    qt += QLatin1Char(';');
    qt += mask.blank();
    return qt;
}

void MaskEditWidget::bind(MaskedField *field)
{
    if (m_field)
        disconnect(m_field, nullptr, this, nullptr);
    m_field = field;
    if (!field)
        return;
    if (field->hasMask()) {
        setValidator(nullptr);
        setInputMask(qtInputMask(field->editMask()));
    } else {
        setInputMask(QString());
        setMaxLength(32767);
        setValidator(new ByteLengthValidator(field, this));
    }
    connect(field, &HeaderField::valueChanged, this, &MaskEditWidget::showValue);
    showValue();
}

void MaskEditWidget::keyPressEvent(QKeyEvent *event)
{
    // A character that the next input position does not accept is refused
    // there (Qt's own mask would skip ahead to a position that takes it).
    const QString typed = event->text();
    if (m_field && m_field->hasMask() && typed.size() == 1 && typed.at(0).isPrint()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const EditMask &mask = m_field->editMask();
        qsizetype at = hasSelectedText() ? selectionStart() : cursorPosition();
        while (at < mask.length() && !mask.isInput(at) && mask.position(at).literal != typed.at(0))
            ++at;
        if (at < mask.length() && mask.isInput(at) && !mask.accepts(at, typed.at(0))) {
            QApplication::beep();
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void MaskEditWidget::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // Reached by the keyboard or moved here by a command, a masked field
    // selects its whole text as an unmasked one does, so what the user
    // types replaces the old value instead of overwriting its first
    // characters. A click keeps the caret where it lands; returning to the
    // window keeps it where it was.
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
        if (m_field && m_field->hasMask())
            selectAll();
        break;
    default:
        break;
    }
}

void MaskEditWidget::showValue()
{
    if (!m_field)
        return;
    if (m_field->hasMask()) {
        // Only when the field's value differs from what is shown, so the
        // caret stays where the user is typing.
        // A value set by a command starts the caret at the first position:
        // Qt leaves it after the last one, where a masked edit takes no
        // input, so a cleared field would refuse the user's next keys.
        if (m_field->editMask().valueFromText(displayText()) != m_field->value()) {
            setText(m_field->displayText());
            setCursorPosition(0);
        }
    } else if (text() != m_field->value()) {
        setText(m_field->value());
    }
}

void MaskEditWidget::takeInput()
{
    if (!m_field)
        return;
    if (m_field->hasMask())
        m_field->setDisplayText(displayText());
    else
        m_field->setValue(text());
}
