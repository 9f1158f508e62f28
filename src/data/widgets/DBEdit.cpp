#include "data/widgets/DBEdit.h"

#include "data/Field.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include <algorithm>

namespace {

bool isBlob(const Field *field)
{
    return field && field->DataType() == ftBlob;
}

// Whether a key would change the text of a line edit.
bool changesText(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)
        || event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)
        || event->matches(QKeySequence::Delete) || event->matches(QKeySequence::DeleteEndOfWord)
        || event->matches(QKeySequence::DeleteStartOfWord) || event->matches(QKeySequence::DeleteEndOfLine))
        return true;
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        return true;
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint()
           && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
}

} // namespace

DBEdit::DBEdit(QWidget *parent) : QLineEdit(parent), Component(this, nullptr), DBControl(this)
{
    init();
}

DBEdit::DBEdit(Component *owner, QWidget *parent) : QLineEdit(parent), Component(this, owner), DBControl(this)
{
    init();
}

void DBEdit::init()
{
    // Paste from the menu, a drop: changes that come without a key.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (!m_link.Modified())
            changed();
    });
    accessChanged();
}

void DBEdit::showField(Field *field)
{
    QString shown;
    if (field)
        shown = field->DataType() == ftMemo ? field->asString() : field->text();
    if (shown != text()) {
        setMaxLength(32767);  // a longer value than the field's size is shown whole
        setText(shown);
    }
    setModified(false);
}

void DBEdit::showFieldName(const QString &name)
{
    setText(name);
    setModified(false);
}

void DBEdit::writeField(Field *field)
{
    field->setEditText(text());  // an empty text clears the field
}

void DBEdit::accessChanged()
{
    const Field *f = field();
    QLineEdit::setReadOnly(!CanModify() || isBlob(f));
    // Typing stops at the field's size; a value already longer stays whole.
    // (Set only when it changes: setting it keeps the text but drops the selection.)
    const int size = f && f->DataType() == ftString ? f->Size() : 0;
    const int limit = size > 0 ? std::max(size, int(text().size())) : 32767;
    if (limit != maxLength())
        setMaxLength(limit);
}

void DBEdit::keyPressEvent(QKeyEvent *event)
{
    if (escape(event)) {
        selectAll();
        return;
    }
    if (!isReadOnly() && changesText(event) && !beginChange()) {
        event->accept();  // the field takes no change now
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DBEdit::inputMethodEvent(QInputMethodEvent *event)
{
    const bool typing = !event->commitString().isEmpty() || !event->preeditString().isEmpty();
    if (typing && !isReadOnly() && !beginChange()) {
        event->accept();
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

void DBEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    leave(event);
}
