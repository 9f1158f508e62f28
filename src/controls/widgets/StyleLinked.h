// The core layer of the styled controls (edit, combo box, label): a style
// link that the control owns and publishes as "StyleLink". The link is made
// with the control and destroyed with it, once the control has marked itself
// as being destroyed; it lets go of a style set that is being removed.
// GUI thread only.
#pragma once

#include "controls/widgets/Zt3StyleSet.h"
#include "platform/Component.h"

#include <memory>

// Unbinds a link whose set is the component being removed.
void unbindRemovedSet(TStyleLink *link, Component *component, Component::Operation operation);

// `Control` is the custom layer (a widget that is a Component); the class
// that derives from this one declares the "StyleLink" property.
template <typename Control>
class StyleLinked : public Control {
public:
    using Control::Control;
    ~StyleLinked() override
    {
        this->Destroying();
        m_styleLink.reset();
    }

    TStyleLink *StyleLink() const { return m_styleLink.get(); }
    // Copies the given link's role and set into the control's own link.
    void setStyleLink(TStyleLink *link) { m_styleLink->Assign(link); }
    // The link's role, as a form designer sets it.
    TControlType ControlType() const { return m_styleLink->ControlType(); }
    void setControlType(TControlType type) { m_styleLink->setControlType(type); }

protected:
    void Notification(Component *component, Component::Operation operation) override
    {
        Control::Notification(component, operation);
        unbindRemovedSet(m_styleLink.get(), component, operation);
    }

private:
    std::unique_ptr<TStyleLink> m_styleLink = std::make_unique<TStyleLink>(this);
};
