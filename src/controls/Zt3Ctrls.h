// The styled input controls: single-line edit and combo box in three layers
// each (custom: keyboard, validation, input method; core: an owned style
// link published as "StyleLink"; published: the added settings for form
// definitions). Enter and the arrows move the focus, an edit can skip on
// when full and pads on leaving, and OnValid can refuse to let the focus go.
// The labels are in Zt3HCtrls.h. GUI thread only.
#pragma once

#include "controls/Zt3Common.h"
#include "controls/Zt3StyleSet.h"
#include "platform/Component.h"

#include <QComboBox>
#include <QLineEdit>

#include <functional>
#include <memory>

class QFocusEvent;
class QKeyEvent;
class StringList;

// Events: fired only when assigned, with the firing control as sender.
using TNotifyEvent = std::function<void(QObject *Sender)>;
// A veto: CanLeave comes in true; false keeps the focus in the control.
using TValidEvent = std::function<void(QObject *Sender, bool &CanLeave)>;

// Takes the focus back for a control that refused to be left. While it
// runs, other controls losing the focus they never really had skip their
// own exit processing.
class FocusRecall {
public:
    static void recall(QWidget *control);
    static bool active() { return s_depth > 0; }
    // True for a focus change that counts as leaving a control (Tab, mouse,
    // a shortcut or a program), false for a window or popup taking it.
    static bool isLeaving(Qt::FocusReason reason);

private:
    static int s_depth;
};

// --- edit

class TZCustomEdit : public QLineEdit, public Component {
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
    bool UseDefaultIME() const { return m_useDefaultIme; }
    void setUseDefaultIME(bool on) { m_useDefaultIme = on; }
    bool TabOnEnter() const { return m_tabOnEnter; }
    void setTabOnEnter(bool on) { m_tabOnEnter = on; }

    TColor Color() const { return m_color; }
    void setColor(TColor color);
    // Maximum length in CP950 bytes; 0: no limit.
    int MaxLength() const { return m_maxLength; }
    void setMaxLength(int length);
    TEditCharCase CharCase() const { return m_charCase; }
    void setCharCase(TEditCharCase charCase) { m_charCase = charCase; }
    int ImeMode() const { return m_imeMode; }
    void setImeMode(int mode);
    QString ImeName() const { return m_imeName; }
    void setImeName(const QString &name) { m_imeName = name; }

    // May the focus leave: OnValid's verdict, true without a handler.
    virtual bool DoValid();
    // True while a key, input-method, drop or menu event of the user is
    // being handled: the byte limit applies to such changes only.
    bool isUserEditing() const { return m_userEditing > 0; }

    TValidEvent OnValid;
    TNotifyEvent OnChange;  // every change of the text, typed or set
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;    // after padding and a passed validation

protected:
    void Loaded() override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Text committed by an input method skips on like typed characters.
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void init();
    void leave();
    template <typename Process> void typeWithAutoSkip(Process process);

    bool m_autoSkip = false;
    QChar m_addChar;
    bool m_useDefaultIme = false;
    bool m_tabOnEnter = true;
    TColor m_color = clWindow;
    int m_maxLength = 0;
    TEditCharCase m_charCase = ecNormal;
    int m_imeMode = imDontCare;
    QString m_imeName;
    int m_userEditing = 0;
};
using TEditCharCase = TZCustomEdit::TEditCharCase;

class TZCoreEdit : public TZCustomEdit {
    Q_OBJECT
    Q_PROPERTY(TStyleLink *StyleLink READ StyleLink WRITE setStyleLink)
public:
    explicit TZCoreEdit(QWidget *parent = nullptr);
    TZCoreEdit(Component *owner, QWidget *parent);
    ~TZCoreEdit() override;

    TStyleLink *StyleLink() const { return m_styleLink.get(); }
    // Copies the given link's role and set into the control's own link.
    void setStyleLink(TStyleLink *link) { m_styleLink->Assign(link); }

protected:
    void Notification(Component *component, Operation operation) override;

private:
    std::unique_ptr<TStyleLink> m_styleLink;
};

class TZEdit : public TZCoreEdit {
    Q_OBJECT
    Q_PROPERTY(bool AutoSkip READ AutoSkip WRITE setAutoSkip)
    Q_PROPERTY(QChar AddChar READ AddChar WRITE setAddChar)
    Q_PROPERTY(bool UseDefaultIME READ UseDefaultIME WRITE setUseDefaultIME)
    Q_PROPERTY(bool TabOnEnter READ TabOnEnter WRITE setTabOnEnter)
public:
    explicit TZEdit(QWidget *parent = nullptr) : TZCoreEdit(parent) {}
    TZEdit(Component *owner, QWidget *parent) : TZCoreEdit(owner, parent) {}
};

// --- combo box

class TZCustomComboBox : public QComboBox, public Component {
    Q_OBJECT
    Q_PROPERTY(quint32 Color READ Color WRITE setColor)
    Q_PROPERTY(int ImeMode READ ImeMode WRITE setImeMode)
    Q_PROPERTY(QString ImeName READ ImeName WRITE setImeName)
public:
    // Editable (a drop-down with a text field) unless setEditable(false).
    explicit TZCustomComboBox(QWidget *parent = nullptr);
    TZCustomComboBox(Component *owner, QWidget *parent);

    bool UseDefaultIME() const { return m_useDefaultIme; }
    void setUseDefaultIME(bool on) { m_useDefaultIme = on; }
    bool TabOnEnter() const { return m_tabOnEnter; }
    void setTabOnEnter(bool on) { m_tabOnEnter = on; }
    TColor Color() const { return m_color; }
    void setColor(TColor color);
    int ImeMode() const { return m_imeMode; }
    void setImeMode(int mode);
    QString ImeName() const { return m_imeName; }
    void setImeName(const QString &name) { m_imeName = name; }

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

    virtual bool DoValid();
    virtual void EnabledChanged() {}
    virtual void ReadOnlyChanged() {}

    // Refused while read-only; otherwise OnDropDown, then the list.
    void showPopup() override;

    TValidEvent OnValid;
    TNotifyEvent OnChange;    // the user picked an item or edited the text
    TNotifyEvent OnDropDown;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

protected:
    void Loaded() override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void init();

    bool m_useDefaultIme = false;
    bool m_isReadOnly = false;
    StringList *m_itemValues = nullptr;
    bool m_tabOnEnter = true;
    TColor m_color = clWindow;
    int m_imeMode = imDontCare;
    QString m_imeName;
};

class TZCoreComboBox : public TZCustomComboBox {
    Q_OBJECT
    Q_PROPERTY(TStyleLink *StyleLink READ StyleLink WRITE setStyleLink)
public:
    explicit TZCoreComboBox(QWidget *parent = nullptr);
    TZCoreComboBox(Component *owner, QWidget *parent);
    ~TZCoreComboBox() override;

    TStyleLink *StyleLink() const { return m_styleLink.get(); }
    void setStyleLink(TStyleLink *link) { m_styleLink->Assign(link); }

protected:
    void Notification(Component *component, Operation operation) override;

private:
    std::unique_ptr<TStyleLink> m_styleLink;
};

class TZComboBox : public TZCoreComboBox {
    Q_OBJECT
    Q_PROPERTY(bool UseDefaultIME READ UseDefaultIME WRITE setUseDefaultIME)
    Q_PROPERTY(bool TabOnEnter READ TabOnEnter WRITE setTabOnEnter)
public:
    explicit TZComboBox(QWidget *parent = nullptr) : TZCoreComboBox(parent) {}
    TZComboBox(Component *owner, QWidget *parent) : TZCoreComboBox(owner, parent) {}
};

// Unbinds a link whose set is the component being removed.
void unbindRemovedSet(TStyleLink *link, Component *component, Component::Operation operation);
