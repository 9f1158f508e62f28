#include "controls/widgets/Zt3Ctrls.h"

#include "platform/Cp950.h"
#include "platform/StringList.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>
#include <QWheelEvent>

namespace {

// The edit's letter case and its byte limit, for typed and pasted text alike.
// The limit holds back the user only: a longer text set by the program stays
// whole, and the user may still shorten it.
class EditRules : public QValidator {
public:
    explicit EditRules(TZCustomEdit *edit) : QValidator(edit), m_edit(edit)
    {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) {
            m_currentBytes = cp950::byteLength(text);
        });
    }

    State validate(QString &input, int &) const override
    {
        if (m_edit->CharCase() == TZCustomEdit::ecUpperCase)
            input = input.toUpper();
        else if (m_edit->CharCase() == TZCustomEdit::ecLowerCase)
            input = input.toLower();
        const qsizetype bytes = cp950::byteLength(input);
        if (m_edit->isUserEditing() && m_edit->MaxLength() > 0 && bytes > m_edit->MaxLength()
            && bytes > m_currentBytes)
            return Invalid;
        return Acceptable;
    }

private:
    TZCustomEdit *m_edit;
    qsizetype m_currentBytes = 0;  // the text as it stands before a change
};

// A key whose text a drop-down list searches its items for; Escape, Enter
// and other control characters are not.
bool typesSearchText(const QKeyEvent *event)
{
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint();
}

} // namespace

// --- TZCustomEdit

TZCustomEdit::TZCustomEdit(QWidget *parent) : InputControl(nullptr, parent)
{
    init();
}

TZCustomEdit::TZCustomEdit(Component *owner, QWidget *parent) : InputControl(owner, parent)
{
    init();
}

void TZCustomEdit::init()
{
    setValidator(new EditRules(this));
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (OnChange)
            OnChange(this);
    });
}

void TZCustomEdit::setMaxLength(int length)
{
    // The byte limit lives in EditRules; Qt's character limit would also cut
    // text set by the program.
    m_maxLength = qMax(0, length);
}

bool TZCustomEdit::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::Drop:
    case QEvent::ContextMenu:          // paste from the edit's menu
    case QEvent::MouseButtonRelease: { // paste of the selection (middle button)
        ++m_userEditing;
        struct Leave {
            int &depth;
            ~Leave() { --depth; }
        } leave{m_userEditing};
        return QLineEdit::event(event);
    }
    default:
        return QLineEdit::event(event);
    }
}

void TZCustomEdit::keyPressEvent(QKeyEvent *event)
{
    if (stepOnEnter(event))
        return;
    if (TabOnEnter() && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        event->accept();
        StepFocus(this, event->key() == Qt::Key_Up);
        return;
    }
    const bool character = !event->text().isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!m_autoSkip || !character) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    typeWithAutoSkip([&] { QLineEdit::keyPressEvent(event); });
}

void TZCustomEdit::inputMethodEvent(QInputMethodEvent *event)
{
    if (!m_autoSkip || event->commitString().isEmpty()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    typeWithAutoSkip([&] { QLineEdit::inputMethodEvent(event); });
}

// Moves on when the typed text makes the field full with the caret at its
// end; not when it was empty before, nor when the caret stood at the end.
template <typename Process> void TZCustomEdit::typeWithAutoSkip(Process process)
{
    const EditSelection before = GetEditSelection(this);
    const bool armed = before.end != m_maxLength && !text().isEmpty();
    process();
    if (!armed)
        return;
    const EditSelection after = GetEditSelection(this);
    if (after.start == after.end && after.end == m_maxLength && m_maxLength > 0)
        StepFocus(this, false);
}

void TZCustomEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (FocusRecall::isLeaving(event->reason()))
        leave();
}

void TZCustomEdit::leave()
{
    if (!text().isEmpty() && !isReadOnly() && !m_addChar.isNull() && m_maxLength != 0) {
        const QString padded = LeftPad(text(), m_addChar, m_maxLength);
        if (padded != text()) {
            // Padding is not the user's edit, but it must not hide one either.
            const bool modified = isModified();
            setText(padded);
            setModified(modified);
        }
    }
    exitOrStay();
}


// --- TZCustomComboBox

TZCustomComboBox::TZCustomComboBox(QWidget *parent) : InputControl(nullptr, parent)
{
    init();
}

TZCustomComboBox::TZCustomComboBox(Component *owner, QWidget *parent) : InputControl(owner, parent)
{
    init();
}

void TZCustomComboBox::init()
{
    m_itemValues = new StringList(this);
    // Editable through a text field of its own: setEditable(true) would
    // also build the hidden drop-down list here (a view, its scroll bars
    // and scrollers), which then follows every font and palette change of
    // the box; the list is built when it first drops down, as for any
    // editable combo box.
    auto *text = new QLineEdit(this);
    text->setPalette(palette());
    setLineEdit(text);
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::activated, this, [this] {
        if (OnChange)
            OnChange(this);
    });
    connect(this, &QComboBox::editTextChanged, this, [this] {
        if (lineEdit() && lineEdit()->isModified() && OnChange)
            OnChange(this);
    });
}

QString TZCustomComboBox::SelectedValue() const
{
    const int index = currentIndex();
    if (index >= 0 && index < m_itemValues->count())
        return m_itemValues->at(index);
    return {};
}

void TZCustomComboBox::SetReadOnly(bool on)
{
    if (on == m_isReadOnly)
        return;
    m_isReadOnly = on;
    // A drop-down list has no text field, but it is told all the same.
    if (lineEdit())
        lineEdit()->setReadOnly(on);
    ReadOnlyChanged();
}

void TZCustomComboBox::ApplyReadOnly(bool on)
{
    if (lineEdit())
        lineEdit()->setReadOnly(on);
}

void TZCustomComboBox::showPopup()
{
    if (m_isReadOnly)
        return;
    if (OnDropDown)
        OnDropDown(this);
    QComboBox::showPopup();
}

bool TZCustomComboBox::event(QEvent *event)
{
    // A text field created later (editable again) takes the read-only state.
    if (event->type() == QEvent::ChildPolished && lineEdit()
        && static_cast<QChildEvent *>(event)->child() == lineEdit())
        ApplyReadOnly(m_isReadOnly);
    return QComboBox::event(event);
}

void TZCustomComboBox::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (stepOnEnter(event))
        return;
    if (TabOnEnter()) {
        const bool plain = !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && plain && isEditable()) {
            event->accept();
            StepFocus(this, key == Qt::Key_Up);
            return;
        }
    }
    if (m_isReadOnly) {
        // Keys that would change the selection of a read-only box.
        const bool selecting = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp
            || key == Qt::Key_PageDown || key == Qt::Key_F4
            || (!isEditable() && (key == Qt::Key_Home || key == Qt::Key_End || typesSearchText(event)));
        if (selecting) {
            event->accept();
            return;
        }
    }
    QComboBox::keyPressEvent(event);
}

void TZCustomComboBox::wheelEvent(QWheelEvent *event)
{
    if (m_isReadOnly) {
        event->accept();
        return;
    }
    QComboBox::wheelEvent(event);
}

void TZCustomComboBox::changeEvent(QEvent *event)
{
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        EnabledChanged();
}

void TZCustomComboBox::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    if (FocusRecall::isLeaving(event->reason()))
        exitOrStay();
}

