#include "RVX3402.h"

#include "baseform/widgets/BFROM.h"
#include "baseform/widgets/ProgramStart.h"
#include "data/ObjectBroker.h"
#include "platform/ApplicationComponent.h"
#include "register/DatabaseTarget.h"
#include "register/RVX3402DM.h"
#include "register/widgets/RVX3402FM.h"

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

QString rightsUser(const TRVX3402FM &form)
{
    return TfmBase::launched() && !form.Param1.isEmpty() ? form.Param1 : loginName();
}

namespace {

DatabaseTarget databaseTarget(const TRVX3402FM &form)
{
    if (const QString text = databaseText(); !text.isEmpty())
        return DatabaseTarget::parse(text);
    return brokerCreated(form) ? DatabaseTarget::brokered() : DatabaseTarget::embeddedDefault();
}

} // namespace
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
        dm->OpenDatabase(rvx3402::databaseTarget(*form));
        dm->LoadUser(rvx3402::rightsUser(*form));
        dm->OpenAll();
        return form;
    });
}
