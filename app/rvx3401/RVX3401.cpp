#include "RVX3401.h"

#include "ShowProbe.h"

#include "baseform/Launcher.h"
#include "baseform/widgets/BFROM.h"
#include "controls/widgets/Zt3Common.h"
#include "entry/widgets/Help.h"
#include "entry/widgets/RVX3401FM.h"
#include "entry/widgets/WindowFonts.h"
#include "platform/ApplicationComponent.h"
#include "platform/widgets/Application.h"

#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

int RunEntryProgram(int &argc, char **argv)
{
    Application app(argc, argv);
    // Qt's own texts (the file dialogs and their replace question) in
    // Traditional Chinese like the rest of the program, where the
    // translations are installed; otherwise they stay in English.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_zh_TW"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);
    // 1. The modules' initialisation.
    launcher::registerMessages();
    ReadImeSetting();
    entrywindow::installFontSubstitutions();
    entrywindow::preferUnhintedText();

    std::unique_ptr<TFORM_RPT> form;
    std::unique_ptr<TfmBase> second;
    std::unique_ptr<TAboutBox1> about;
    try {
        // 2. The entry form; the first form created is the main window. The
        // program's forms are the application's (the server set-up visits them).
        form.reset(TfmBase::createForm<TFORM_RPT>(ApplicationComponent::instance()));
        // 3. The family's base form once more: never shown, no part in the work.
        second.reset(TfmBase::createForm<TfmBase>(ApplicationComponent::instance()));
        // 4. The instructions dialog, hidden until F1. A window of the
        // program's own, so the window system returns to the form when it
        // closes; the program, not the form, destroys it.
        about = std::make_unique<TAboutBox1>(form.get());
        form->setAboutBox(about.get());
    } catch (const std::exception &e) {
        Application::showException(e);
        return 1;
    }

    // 5. The event loop until the main window closes.
    showprobe::installIfAsked(form.get());
    form->show();
    const int code = app.exec();

    // The forms go in reverse order of creation; each base form's
    // destruction writes its end entry and releases its shared block.
    form->setAboutBox(nullptr);
    about.reset();
    second.reset();
    form.reset();
    return code;
}
