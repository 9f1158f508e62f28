// The application object in the component layer: the owner of the
// program's forms and data modules, so that "every form and data module of
// the program" is the list of its components, in creation order. A program
// creates its forms and data modules with this owner; forms and helpers
// made with another owner, or none, are not among them.
// One per process, made on first use. The application's destruction
// (Application) frees what it still owns while the window system is there;
// a program that frees its forms itself takes them out of the list.
// GUI thread only.
#pragma once

#include "platform/Component.h"

#include <QObject>

class ApplicationComponent : public QObject, public Component {
    Q_OBJECT
public:
    static ApplicationComponent *instance();
    // Frees every component it owns, last first.
    static void freeComponents();

private:
    ApplicationComponent();
};
