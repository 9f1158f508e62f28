#include "Component.h"

#include <QHash>

namespace {
// Every live component by its object; GUI thread only, like the components.
QHash<const QObject *, Component *> &registry()
{
    static QHash<const QObject *, Component *> map;
    return map;
}
} // namespace

Component::Component(QObject *self, Component *owner) : m_self(self)
{
    registry().insert(self, this);
    if (owner)
        owner->insertComponent(this);
}

Component::~Component()
{
    Destroying();
    // First tell everyone who holds a reference to this component, so none
    // of them reaches it while what it owns is being destroyed. Taken one at
    // a time from the live list: a handler may destroy another watcher,
    // which then leaves the list itself.
    while (!m_freeNotifies.isEmpty()) {
        Component *w = m_freeNotifies.takeFirst();
        w->m_freeNotifies.removeAll(this);
        w->Notification(this, opRemove);
    }
    // Owned components (always heap objects) go last to first; one may take others with it
    // (a panel deletes its child widgets), which leave the list themselves.
    while (!m_components.isEmpty()) {
        Component *child = m_components.takeLast();
        child->m_owner = nullptr;
        delete child->m_self;
    }
    if (m_owner)
        m_owner->removeComponent(this);
    registry().remove(m_self);
}

qsizetype Component::componentIndex() const
{
    return m_owner ? m_owner->m_components.indexOf(const_cast<Component *>(this)) : -1;
}

Component *Component::findComponent(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    for (Component *c : m_components)
        if (c->name().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

void Component::setDesigning(bool on)
{
    m_state = on ? (m_state | csDesigning) : (m_state & ~csDesigning);
    for (Component *c : m_components)
        c->setDesigning(on);
}

void Component::beginLoading()
{
    m_state |= csLoading;
    for (Component *c : m_components)
        c->beginLoading();
}

void Component::finishLoading()
{
    // Copy: a Loaded handler may create or destroy components.
    const QList<Component *> children = m_components;
    for (Component *c : children)
        if (m_components.contains(c))
            c->finishLoading();
    if (m_state & csLoading) {
        m_state &= ~csLoading;
        Loaded();
    }
}

void Component::Destroying()
{
    if (m_state & csDestroying)
        return;
    m_state |= csDestroying;
    for (Component *c : m_components)
        c->Destroying();
}

void Component::FreeNotification(Component *other)
{
    if (!other || other == this)
        return;
    if (!m_freeNotifies.contains(other))
        m_freeNotifies.append(other);
    if (!other->m_freeNotifies.contains(this))
        other->m_freeNotifies.append(this);
}

void Component::RemoveFreeNotification(Component *other)
{
    if (!other)
        return;
    m_freeNotifies.removeAll(other);
    other->m_freeNotifies.removeAll(this);
}

void Component::setOwner(Component *owner)
{
    if (owner == m_owner)
        return;
    if (m_owner)
        m_owner->removeComponent(this);
    if (owner)
        owner->insertComponent(this);
}

Component *Component::from(const QObject *object)
{
    return object ? registry().value(object, nullptr) : nullptr;
}

void Component::Notification(Component *, Operation) {}

void Component::insertComponent(Component *child)
{
    child->m_owner = this;
    m_components.append(child);
    notifyAll(child, opInsert);
}

void Component::removeComponent(Component *child)
{
    notifyAll(child, opRemove);
    m_components.removeAll(child);
    child->m_owner = nullptr;
}

// The owner and every component it owns hear of an insertion or removal,
// as components that share an owner expect.
void Component::notifyAll(Component *component, Operation operation)
{
    Notification(component, operation);
    const QList<Component *> siblings = m_components;
    for (Component *c : siblings)
        if (c != component && m_components.contains(c))
            c->Notification(component, operation);
}
