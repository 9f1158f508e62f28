#include "data/widgets/DBComboBox.h"

#include "data/Field.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>

namespace {

// Whether a key would change what the box shows: typing and deleting in
// the edit part, or picking another item with the keys of the list.
bool changesChoice(const QComboBox *box, QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)
        || event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))
        return box->isEditable();
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return box->isEditable();
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        // Alt+Down opens the list; in the edit part Home and End move the cursor.
        if (event->modifiers() & Qt::AltModifier)
            return false;
        return !(box->isEditable() && (event->key() == Qt::Key_Home || event->key() == Qt::Key_End));
    default:
        break;
    }
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint()
           && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
}

} // namespace

DBComboBox::DBComboBox(QWidget *parent) : QComboBox(parent), Component(this, nullptr), DBControl(this)
{
    init();
}

DBComboBox::DBComboBox(Component *owner, QWidget *parent)
    : QComboBox(parent), Component(this, owner), DBControl(this)
{
    init();
}

void DBComboBox::init()
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);  // what is typed goes to the field, not into the list
    // A choice or a text that came without a key (the list, a drop).
    connect(this, &QComboBox::activated, this, [this] {
        if (!showing() && !m_link.Modified())
            changed();
    });
    connect(this, &QComboBox::editTextChanged, this, [this] {
        if (!showing() && !m_link.Modified() && lineEdit() && lineEdit()->isModified())
            changed();
    });
    accessChanged();
}

QStringList DBComboBox::Items() const
{
    QStringList items;
    for (int i = 0; i < count(); ++i)
        items.append(itemText(i));
    return items;
}

void DBComboBox::setItems(const QStringList &items)
{
    ++m_showing;
    clear();
    addItems(items);
    --m_showing;
    refresh();
}

void DBComboBox::showPopup()
{
    if (!beginChange())
        return;  // nothing can be picked
    QComboBox::showPopup();
}

void DBComboBox::showField(Field *field)
{
    const QString text = field ? field->text() : QString();
    ++m_showing;
    setCurrentIndex(findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    if (isEditable() && currentText() != text)
        setEditText(text);
    if (lineEdit())
        lineEdit()->setModified(false);
    --m_showing;
}

void DBComboBox::showFieldName(const QString &name)
{
    ++m_showing;
    setCurrentIndex(-1);
    if (isEditable())
        setEditText(name);
    --m_showing;
}

void DBComboBox::writeField(Field *field)
{
    field->setEditText(currentText());  // an empty text clears the field
}

void DBComboBox::accessChanged()
{
    if (lineEdit())
        lineEdit()->setReadOnly(!CanModify());
}

void DBComboBox::keyPressEvent(QKeyEvent *event)
{
    if (escape(event))
        return;
    if (changesChoice(this, event) && !beginChange()) {
        event->accept();  // the field takes no change now
        return;
    }
    QComboBox::keyPressEvent(event);
}

void DBComboBox::inputMethodEvent(QInputMethodEvent *event)
{
    const bool typing = !event->commitString().isEmpty() || !event->preeditString().isEmpty();
    if (typing && !beginChange()) {
        event->accept();
        return;
    }
    QComboBox::inputMethodEvent(event);
}

void DBComboBox::wheelEvent(QWheelEvent *event)
{
    if (!hasFocus() || !beginChange()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

void DBComboBox::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    leave(event);
}
