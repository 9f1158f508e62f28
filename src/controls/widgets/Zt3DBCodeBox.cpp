#include "controls/widgets/Zt3DBCodeBox.h"

#include "data/Field.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

namespace {

// Whether a key would change the text of the edit part.
bool changesText(const QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)
        || event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)
        || event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        return true;
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint()
           && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
}

} // namespace

TZDBCodeBox::TZDBCodeBox(QWidget *parent) : TZCodeBox(parent), DBControl(this)
{
    init();
}

TZDBCodeBox::TZDBCodeBox(Component *owner, QWidget *parent) : TZCodeBox(owner, parent), DBControl(this)
{
    init();
}

void TZDBCodeBox::init()
{
    // Typing, a pick from the list, a paste: every change of the code
    // that the program did not make itself.
    connect(EditPart(), &QLineEdit::textChanged, this, [this] {
        if (m_showing == 0)
            userChanged();
    });
    accessChanged();
}

void TZDBCodeBox::userChanged()
{
    changed();  // starts editing, or shows the field again when it cannot
    if (m_link.Modified())
        m_link.UpdateRecord();
}

void TZDBCodeBox::showField(Field *field)
{
    ++m_showing;
    setText(field ? field->asString() : QString());
    EditPart()->setModified(false);  // a code set by program is never refused
    --m_showing;
}

void TZDBCodeBox::showFieldName(const QString &name)
{
    ++m_showing;
    EditPart()->setText(name);
    --m_showing;
}

void TZDBCodeBox::Loaded()
{
    TZCodeBox::Loaded();
    bindNamedDataSource(this);
}

void TZDBCodeBox::writeField(Field *field)
{
    const int index = ItemIndex();
    const QStringList values = Values();
    field->setEditText(index >= 0 && index < values.size() ? values.at(index) : QString());
}

void TZDBCodeBox::accessChanged()
{
    TZCodeBox::setReadOnly(!CanModify());
}

bool TZDBCodeBox::eventFilter(QObject *watched, QEvent *event)
{
    // Before the edit part takes a change: a browsing dataset goes into
    // edit state first, and a field that takes no change now gets none.
    if (watched == EditPart() && !EditPart()->isReadOnly()) {
        if (event->type() == QEvent::KeyPress && changesText(static_cast<QKeyEvent *>(event)) && !beginChange()) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::InputMethod) {
            const auto *im = static_cast<QInputMethodEvent *>(event);
            if ((!im->commitString().isEmpty() || !im->preeditString().isEmpty()) && !beginChange()) {
                event->accept();
                return true;
            }
        }
    }
    return TZCodeBox::eventFilter(watched, event);
}
