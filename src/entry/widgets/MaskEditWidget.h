// The masked edit control of the entry form's header fields: a QLineEdit
// bound to a MaskedField. With a mask it shows the literals and the blank
// character and lets input go only into the input positions; the field
// stores only the characters at the input positions (EditMask's rules).
// Without a mask it takes free text up to the field's MaxLength counted
// in CP950 bytes. Field and widget stay in step both ways: typing updates
// the field at once, a value set by a command shows at once.
// GUI thread only.
#pragma once

#include <QLineEdit>
#include <QPointer>


#include "entry/HeaderField.h"

class MaskEditWidget : public QLineEdit {
    Q_OBJECT
public:
    explicit MaskEditWidget(QWidget *parent = nullptr);

    // Binds the widget to `field` (not owned; it must outlive the binding
    // or be destroyed first, which unbinds). Takes the field's mask,
    // length limit and value.
    void bind(MaskedField *field);
    MaskedField *field() const { return m_field; }

    // Qt's input mask for an edit mask: "a" (optional letter or digit)
    // becomes "n", "9" (optional digit) becomes "0", literals are escaped,
    // the blank character follows the ';'.
    static QString qtInputMask(const EditMask &mask);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void showValue();
    void takeInput();

    QPointer<MaskedField> m_field;
};
