#include "Application.h"

#include "platform/AppException.h"
#include "platform/ApplicationComponent.h"
#include "platform/BusyCursor.h"
#include "platform/Exceptions.h"
#include "platform/WindowMessages.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/X11.h"

#include <optional>
#include <utility>

namespace {

Application::ExceptionHandler &handler()
{
    static Application::ExceptionHandler h;
    return h;
}

// An exception of unknown type still reaches the user with a message.
RVX_DECLARE_EXCEPTION(EUnknownException, Exception)

// Shows the boxes and file dialogs the program asks for.
dialogs::WidgetPresenter &widgetPresenter()
{
    static dialogs::WidgetPresenter presenter;
    return presenter;
}

// The code of an end asked for and not yet carried out by exec().
std::optional<int> &pendingExit()
{
    static std::optional<int> code;
    return code;
}

} // namespace

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    appexception::setDefaultShower(&Application::showException);
    dialogs::setPresenter(&widgetPresenter());
    busycursor::setHook([](bool busy) {
        if (busy)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    });
    x11::installMessageAtoms();
}

Application::~Application()
{
    ApplicationComponent::freeComponents();  // the forms it still owns, while the GUI is whole
    appexception::setDefaultShower(nullptr);
    dialogs::setPresenter(nullptr);
    busycursor::setHook(nullptr);
    winmsg::setRegistrar(nullptr);  // the X connection goes with the application
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        handleException(receiver, e);
    } catch (...) {
        handleException(receiver, EUnknownException(QStringLiteral("Unknown exception")));
    }
    return false;
}

void Application::exit(int code)
{
    pendingExit() = code;
    QCoreApplication::exit(code);
}

int Application::exec()
{
    if (const std::optional<int> code = std::exchange(pendingExit(), std::nullopt))
        return *code;
    const int code = QApplication::exec();
    pendingExit().reset();  // carried out by the loop
    return code;
}

void Application::setExceptionHandler(ExceptionHandler h)
{
    handler() = std::move(h);
}

void Application::handleException(QObject *sender, const std::exception &e)
{
    if (dynamic_cast<const EAbort *>(&e))
        return;
    try {
        if (handler())
            handler()(sender, e);
        else
            showException(e);
    } catch (...) {
        // A failing handler must not take the event loop down with it.
    }
}

void Application::showException(const std::exception &e)
{
    if (dynamic_cast<const EAbort *>(&e))
        return;
    dialogs::show(dialogs::Kind::Error, appexception::messageOf(e));
}
