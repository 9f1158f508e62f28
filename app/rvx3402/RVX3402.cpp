#include "RVX3402.h"

#include "baseform/ActionLog.h"
#include "baseform/widgets/BFROM.h"
#include "baseform/widgets/ProgramStart.h"
#include "data/ObjectBroker.h"
#include "platform/ApplicationComponent.h"
#include "register/DatabaseTarget.h"
#include "register/RVX3402DM.h"
#include "register/widgets/RVX3402FM.h"
#include "register/widgets/RegisterLogin.h"
#include "resources/Messages.h"

#include <QCoreApplication>

#include <memory>

namespace rvx3402 {

QString databaseText()
{
    return qEnvironmentVariable(DatabaseVariable).trimmed();
}

bool brokerCreated(const TRVX3402FM &form)
{
    return dynamic_cast<ObjectBroker *>(form.findComponent(QStringLiteral("SOB"))) != nullptr;
}

QString clerkLogin(const TRVX3402FM &form)
{
    return TfmBase::launched() && !form.Param1.isEmpty() ? form.Param1 : loginName();
}

DatabaseTarget databaseTarget(const TRVX3402FM &form)
{
    DatabaseTarget target;
    if (const QString text = databaseText(); !text.isEmpty())
        target = DatabaseTarget::parse(text);
    else
        target = brokerCreated(form) ? DatabaseTarget::brokered() : DatabaseTarget::embeddedDefault();
    // Each clerk logs in as a role of its own: never a user the site
    // file gives every desk.
    if (target.isPostgres() && (target.viaBroker || target.user.isEmpty()))
        target.user = clerkLogin(form);
    return target;
}

QString rightsUser(const TRVX3402FM &form, const DatabaseTarget &target)
{
    if (target.isPostgres())
        return target.user;
    // A local file: the login of the one at the desk, whatever the
    // launcher says; a parameter 1 that differs is noted, not followed.
    if (const QString login = loginName(); clerkLogin(form) != login) {
        // After the start entry, which the window's creation writes.
        const QString note = msg(Msg::LoginNotParam1).arg(form.Param1, login);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [note] { WriteActionLog(note); }, Qt::QueuedConnection);
        return login;
    }
    return clerkLogin(form);
}

} // namespace rvx3402

int RunRegisterProgram(int &argc, char **argv)
{
    return RunProgram(argc, argv, [](ProgramForms &forms) -> QWidget * {
        // The module first, owned by the application, so that the server
        // set-up of the first form finds its connection. At the end the form
        // goes first (its end entry, its shared block), then the module.
        auto *dm = forms.keep(std::make_unique<RVX3402DM>(ApplicationComponent::instance()));
        dm->setName(QStringLiteral("DM"));
        auto *form = forms.keep(TfmBase::createForm<TRVX3402FM>(dm, ApplicationComponent::instance()));
        const DatabaseTarget target = rvx3402::databaseTarget(*form);
        if (!OpenWithLogin(*dm, target))
            throw EAbort(QString());  // the clerk cancelled the login: the start ends
        dm->LoadUser(rvx3402::rightsUser(*form, target));
        dm->OpenAll();
        return form;
    });
}
