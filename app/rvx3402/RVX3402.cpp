#include "RVX3402.h"

#include "ShowProbe.h"

#include "baseform/Launcher.h"
#include "baseform/widgets/BFROM.h"
#include "controls/widgets/Zt3Common.h"
#include "entry/widgets/WindowFonts.h"
#include "platform/ApplicationComponent.h"
#include "data/ObjectBroker.h"
#include "platform/widgets/Application.h"
#include "register/DatabaseTarget.h"
#include "register/RVX3402DM.h"
#include "register/widgets/RVX3402FM.h"

#include <QLibraryInfo>
#include <QTranslator>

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
    Application app(argc, argv);
    // Qt's own texts (the file dialogs) in Traditional Chinese, where the
    // translations are installed.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_zh_TW"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);
    launcher::registerMessages();
    ReadImeSetting();
    entrywindow::installFontSubstitutions();
    entrywindow::preferUnhintedText();

    std::unique_ptr<RVX3402DM> dm;
    std::unique_ptr<TRVX3402FM> form;
    try {
        // The module first, owned by the application, so that the server
        // set-up of the first form finds its connection.
        dm = std::make_unique<RVX3402DM>(ApplicationComponent::instance());
        dm->setName(QStringLiteral("DM"));
        form.reset(TfmBase::createForm<TRVX3402FM>(dm.get(), ApplicationComponent::instance()));
        dm->OpenDatabase(rvx3402::databaseTarget(*form));
        dm->LoadUser(rvx3402::rightsUser(*form));
        dm->OpenAll();
    } catch (const std::exception &e) {
        Application::showException(e);
        form.reset();
        return 1;
    }

    showprobe::installIfAsked(form.get());
    form->show();
    const int code = app.exec();

    // The form first (its end entry, its shared block), then the module.
    form.reset();
    dm.reset();
    return code;
}
