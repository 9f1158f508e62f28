// The styled input controls: single-line edit and combo box in three layers
// each (custom: keyboard, validation, input method; core: an owned style
// link published as "StyleLink"; published: the added settings for form
// definitions). Enter and the arrows move the focus, an edit can skip on
// when full and pads on leaving, and OnValid can refuse to let the focus go.
// The labels are in Zt3HCtrls.h. GUI thread only.
#pragma once

#include "controls/widgets/InputControl.h"
#include "controls/widgets/StyleLinked.h"

#include <QComboBox>
#include <QLineEdit>

class StringList;

// --- edit

// OnChange fires on every change of the text, typed or set; OnExit after
// the padding and a passed validation.
class TZCustomEdit : public InputControl<QLineEdit> {
    Q_OBJECT
    Q_PROPERTY(quint32 Color READ Color WRITE setColor)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE setMaxLength)
    // Qt's own name for the limit leads to the same byte rule.
    Q_PROPERTY(int maxLength READ MaxLength WRITE setMaxLength)
    Q_PROPERTY(TEditCharCase CharCase READ CharCase WRITE setCharCase)
    Q_PROPERTY(int ImeMode READ ImeMode WRITE setImeMode)
    Q_PROPERTY(QString ImeName READ ImeName WRITE setImeName)
public:
    enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
    Q_ENUM(TEditCharCase)

    // A control placed by a form definition (owner set later with setOwner).
    explicit TZCustomEdit(QWidget *parent = nullptr);
    TZCustomEdit(Component *owner, QWidget *parent);

    bool AutoSkip() const { return m_autoSkip; }
    void setAutoSkip(bool on) { m_autoSkip = on; }
    // Fill character put in front on leaving; the zero character: none.
    QChar AddChar() const { return m_addChar; }
    void setAddChar(QChar c) { m_addChar = c; }
    // Maximum length in CP950 bytes; 0: no limit.
    int MaxLength() const { return m_maxLength; }
    void setMaxLength(int length);
    TEditCharCase CharCase() const { return m_charCase; }
    void setCharCase(TEditCharCase charCase) { m_charCase = charCase; }

    // True while a key, input-method, drop or menu event of the user is
    // being handled: the byte limit applies to such changes only.
    bool isUserEditing() const { return m_userEditing > 0; }

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Text committed by an input method skips on like typed characters.
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void init();
    void leave();
    template <typename Process> void typeWithAutoSkip(Process process);

    bool m_autoSkip = false;
    QChar m_addChar;
    int m_maxLength = 0;
    TEditCharCase m_charCase = ecNormal;
    int m_userEditing = 0;
};
using TEditCharCase = TZCustomEdit::TEditCharCase;

class TZCoreEdit : public StyleLinked<TZCustomEdit> {
    Q_OBJECT
    Q_PROPERTY(TStyleLink *StyleLink READ StyleLink WRITE setStyleLink)
    Q_PROPERTY(StyleTypes::TControlType ControlType READ ControlType WRITE setControlType)
public:
    using StyleLinked::StyleLinked;
};

class TZEdit : public TZCoreEdit {
    Q_OBJECT
    Q_PROPERTY(bool AutoSkip READ AutoSkip WRITE setAutoSkip)
    Q_PROPERTY(QChar AddChar READ AddChar WRITE setAddChar)
    Q_PROPERTY(bool UseDefaultIME READ UseDefaultIME WRITE setUseDefaultIME)
    Q_PROPERTY(bool TabOnEnter READ TabOnEnter WRITE setTabOnEnter)
public:
    using TZCoreEdit::TZCoreEdit;
};

// --- combo box

// OnChange fires when the user picks an item or edits the text.
class TZCustomComboBox : public InputControl<QComboBox> {
    Q_OBJECT
    Q_PROPERTY(quint32 Color READ Color WRITE setColor)
    Q_PROPERTY(int ImeMode READ ImeMode WRITE setImeMode)
    Q_PROPERTY(QString ImeName READ ImeName WRITE setImeName)
public:
    // Editable (a drop-down with a text field) unless setEditable(false).
    explicit TZCustomComboBox(QWidget *parent = nullptr);
    TZCustomComboBox(Component *owner, QWidget *parent);

    // Values parallel to the items (owned).
    StringList *ItemValues() const { return m_itemValues; }
    // The value of the selected item, or empty when none is selected or it has no value.
    QString SelectedValue() const;

    // Read-only: the text field cannot be edited and the list cannot drop
    // down (nor can keys or the wheel change the selection); code can still
    // select items.
    bool IsReadOnly() const { return m_isReadOnly; }
    void SetReadOnly(bool on);
    // Sets only the text field's read-only state; IsReadOnly is unchanged.
    void ApplyReadOnly(bool on);

    virtual void EnabledChanged() {}
    virtual void ReadOnlyChanged() {}

    // Refused while read-only; otherwise OnDropDown, then the list.
    void showPopup() override;

    TNotifyEvent OnDropDown;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void init();

    bool m_isReadOnly = false;
    StringList *m_itemValues = nullptr;
};

class TZCoreComboBox : public StyleLinked<TZCustomComboBox> {
    Q_OBJECT
    Q_PROPERTY(TStyleLink *StyleLink READ StyleLink WRITE setStyleLink)
    Q_PROPERTY(StyleTypes::TControlType ControlType READ ControlType WRITE setControlType)
public:
    using StyleLinked::StyleLinked;
};

class TZComboBox : public TZCoreComboBox {
    Q_OBJECT
    Q_PROPERTY(bool UseDefaultIME READ UseDefaultIME WRITE setUseDefaultIME)
    Q_PROPERTY(bool TabOnEnter READ TabOnEnter WRITE setTabOnEnter)
public:
    using TZCoreComboBox::TZCoreComboBox;
};
