#include "baseform/widgets/ProgramStart.h"

#include "baseform/Launcher.h"
#include "baseform/widgets/ShowProbe.h"
#include "controls/widgets/Zt3Common.h"
#include "platform/Exceptions.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/WindowFonts.h"

#include <QLibraryInfo>
#include <QThreadPool>
#include <QTranslator>

#include <ranges>

ProgramForms::~ProgramForms()
{
    for (std::function<void()> &release : std::views::reverse(m_release))
        release();
}

void ProgramForms::onRelease(std::function<void()> step)
{
    m_release.push_back(std::move(step));
}

int RunProgram(int &argc, char **argv, const CreateProgramForms &createForms)
{
    Application app(argc, argv);
    // The raster paint engine hands a fill of many spans (a frame's long
    // edge, a scroll bar, a grid line) to Qt's global thread pool in parts;
    // at the first paint of a form that started a thread for each core,
    // which cost the start more than sharing its few long fills saved. The
    // program has no work of its own for the pool: one thread does them.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    // Qt's own texts (the file dialogs and their replace question) in
    // Traditional Chinese like the rest of the program, where the
    // translations are installed; otherwise they stay in English.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_zh_TW"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);
    // The modules' initialisation.
    launcher::registerMessages();
    ReadImeSetting();
    fonts::installFontSubstitutions();
    fonts::preferUnhintedText();

    // Released before the translator and the application object.
    ProgramForms forms;
    QWidget *mainWindow = nullptr;
    try {
        mainWindow = createForms(forms);
    } catch (const EAbort &) {
        return 0;  // the start was ended on purpose (a cancelled login)
    } catch (const std::exception &e) {
        Application::showException(e);
        return 1;
    }

    // The event loop until the main window closes.
    showprobe::installIfAsked(mainWindow);
    mainWindow->show();
    return app.exec();
}
