// The custom layer that the styled edit and combo box share: the component
// each control is, its background colour, its input method (the site's
// default one once a form definition has been applied, with UseDefaultIME),
// Enter moving the focus on (TabOnEnter), OnValid's veto and the events of
// entering and leaving. Each control adds its own keys and leaving rules.
// GUI thread only.
#pragma once

#include "controls/widgets/Zt3Common.h"
#include "controls/widgets/Zt3StyleSet.h"
#include "platform/Component.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

#include <functional>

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

// `Widget` is the platform control (QLineEdit, QComboBox); the class that
// derives from this one declares the properties.
template <typename Widget>
class InputControl : public Widget, public Component {
public:
    InputControl(Component *owner, QWidget *parent) : Widget(parent), Component(this, owner) {}

    bool UseDefaultIME() const { return m_useDefaultIme; }
    void setUseDefaultIME(bool on) { m_useDefaultIme = on; }
    bool TabOnEnter() const { return m_tabOnEnter; }
    void setTabOnEnter(bool on) { m_tabOnEnter = on; }
    TColor Color() const { return m_color; }
    void setColor(TColor color)
    {
        m_color = color;
        applyBackgroundColor(this, color);
    }
    int ImeMode() const { return m_imeMode; }
    void setImeMode(int mode)
    {
        m_imeMode = mode;
        this->setAttribute(Qt::WA_InputMethodEnabled, mode != imDisable && mode != imClose);
    }
    QString ImeName() const { return m_imeName; }
    void setImeName(const QString &name) { m_imeName = name; }

    // May the focus leave: OnValid's verdict, true without a handler.
    virtual bool DoValid()
    {
        bool canLeave = true;
        if (OnValid)
            OnValid(this, canLeave);
        return canLeave;
    }

    TValidEvent OnValid;
    TNotifyEvent OnChange;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;  // after a passed validation

protected:
    void Loaded() override
    {
        if (m_useDefaultIme) {
            setImeMode(DefaultImeMode());
            setImeName(DefaultImeName());
        }
    }

    // Enter (without Ctrl or Alt) with TabOnEnter moves the focus on and is
    // swallowed; true when it did.
    bool stepOnEnter(QKeyEvent *event)
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (!m_tabOnEnter || !enter || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        event->accept();
        StepFocus(this, false);
        return true;
    }

    void focusInEvent(QFocusEvent *event) override
    {
        Widget::focusInEvent(event);
        if (OnEnter && FocusRecall::isLeaving(event->reason()))
            OnEnter(this);
    }

    // Leaving after the control's own steps: OnExit when the focus may go
    // (always while designed or destroyed), else the focus is taken back.
    void exitOrStay()
    {
        if (isDesigning() || isDestroying() || DoValid()) {
            if (OnExit)
                OnExit(this);
            return;
        }
        FocusRecall::recall(this);
    }

private:
    bool m_useDefaultIme = false;
    bool m_tabOnEnter = true;
    TColor m_color = clWindow;
    int m_imeMode = imDontCare;
    QString m_imeName;
};
