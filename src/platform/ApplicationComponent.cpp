#include "platform/ApplicationComponent.h"

ApplicationComponent::ApplicationComponent() : QObject(nullptr), Component(this, nullptr)
{
    setName(QStringLiteral("Application"));
}

ApplicationComponent *ApplicationComponent::instance()
{
    // Never destroyed: what it owns is freed by the application before the
    // process ends, not by a static destructor after the window system is gone.
    static ApplicationComponent *application = new ApplicationComponent;
    return application;
}

void ApplicationComponent::freeComponents()
{
    ApplicationComponent *application = instance();
    // One may take others with it; each leaves the list itself.
    while (application->componentCount() > 0)
        delete application->componentAt(application->componentCount() - 1)->object();
}
