// src/platform, our stand-in for the platform services the system assumes
// (components, properties by name, string lists, exceptions, code page 950,
// registered messages, asking the user), QtCore only; the services that
// need a window system (dialogs, the application object, X11, fonts) are
// in widgets/.
//
// The component layer: ownership in creation order (not Qt's visual
// parent), removal notification, and the loading / designing / destroying
// states with a Loaded step once a form definition has been applied.
// Component is a mix-in: a class derives from its QObject (or QWidget)
// base first and from Component second, and passes `this` as self.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class Component {
public:
    enum StateFlag { csLoading = 0x1, csDesigning = 0x2, csDestroying = 0x4 };
    enum Operation { opInsert, opRemove };

    Component(QObject *self, Component *owner);
    virtual ~Component();
    Component(const Component &) = delete;
    Component &operator=(const Component &) = delete;

    QObject *object() const { return m_self; }
    Component *owner() const { return m_owner; }
    // Owned components in index (creation) order.
    const QList<Component *> &components() const { return m_components; }
    qsizetype componentCount() const { return m_components.size(); }
    Component *componentAt(qsizetype index) const { return m_components.at(index); }
    qsizetype componentIndex() const;
    Component *findComponent(const QString &name) const;  // case-insensitive, direct children only

    QString name() const { return m_self->objectName(); }
    void setName(const QString &name) { m_self->setObjectName(name); }
    // Run-time class name of the object ("TZEdit", "TfmBase", ...).
    const char *className() const { return m_self->metaObject()->className(); }

    int componentState() const { return m_state; }
    bool isLoading() const { return m_state & csLoading; }
    bool isDesigning() const { return m_state & csDesigning; }
    bool isDestroying() const { return m_state & csDestroying; }
    void setDesigning(bool on);

    // Marks this component and everything it owns as being loaded; call
    // before a form definition is applied and finishLoading() after it.
    void beginLoading();
    // Clears the loading state and runs Loaded() on this component and,
    // first, on every component it owns (in index order).
    void finishLoading();
    // Marks this component and everything it owns as being destroyed.
    // A derived destructor calls it first so handlers can tell.
    void Destroying();

    // Asks to be told (Notification with opRemove) when `other` is destroyed.
    void FreeNotification(Component *other);
    void RemoveFreeNotification(Component *other);

    // Re-parents ownership: removes from the old owner, appends to the new.
    void setOwner(Component *owner);

    // The component behind an object, when it is one.
    static Component *from(const QObject *object);

protected:
    // Called after loading has finished (csLoading already cleared).
    virtual void Loaded() {}
    // Called on the owner for every component inserted or removed, and on
    // every component that asked for FreeNotification when one is destroyed.
    virtual void Notification(Component *component, Operation operation);

private:
    void insertComponent(Component *child);
    void removeComponent(Component *child);
    void notifyAll(Component *component, Operation operation);

    QObject *m_self;
    Component *m_owner = nullptr;
    QList<Component *> m_components;
    QList<Component *> m_freeNotifies;  // both directions, as links
    int m_state = 0;
};
