#include "RVX3401.h"

#include "FirstPaint.h"
#include "ShowProbe.h"

#include "baseform/BFROM.h"
#include "baseform/Launcher.h"
#include "controls/Zt3Common.h"
#include "entry/Help.h"
#include "entry/RVX3401FM.h"
#include "entry/WindowFonts.h"
#include "platform/widgets/Application.h"

#include <memory>

namespace {

// The forms the program creates besides the entry form; neither is ever
// visible at start.
struct HiddenForms {
    std::unique_ptr<TfmBase> second;
    std::unique_ptr<TAboutBox1> about;
    bool built = false;

    void build(TFORM_RPT *form)
    {
        if (built)
            return;
        built = true;
        // 3. The family's base form once more: never shown, no part in the work.
        second.reset(TfmBase::createForm<TfmBase>());
        // 4. The instructions dialog, hidden until F1. A window of the
        // program's own: the window system returns to the form when it
        // closes. The program, not the form, destroys it.
        about = std::make_unique<TAboutBox1>(form);
        form->setAboutBox(about.get());
    }
};

} // namespace

int RunEntryProgram(int &argc, char **argv)
{
    Application app(argc, argv);
    // 1. The modules' initialisation.
    launcher::registerMessages();
    ReadImeSetting();
    entrywindow::installFontSubstitutions();

    std::unique_ptr<TFORM_RPT> form;
    HiddenForms hidden;
    try {
        // 2. The entry form; the first form created is the main window.
        form.reset(TfmBase::createForm<TFORM_RPT>());
    } catch (const std::exception &e) {
        Application::showException(e);
        return 1;
    }
    // Steps 3 and 4 build windows nobody sees at start: they follow the
    // entry form's first paint (on the next event-loop turn), so the user
    // sees the form without waiting for them; at the latest they come
    // before the program ends, so both base forms always write their end
    // entries. F1 pressed before then still gets a dialog (the form's own).
    int code = 0;
    new FirstPaint(form.get(), [&] {
        try {
            hidden.build(form.get());
        } catch (const std::exception &e) {
            Application::showException(e);
            code = 1;
            QCoreApplication::exit(1);
        }
    });

    // 5. The event loop until the main window closes.
    showprobe::installIfAsked(form.get());
    form->show();
    const int loopCode = app.exec();
    if (code == 0) {
        code = loopCode;
        try {
            hidden.build(form.get());
        } catch (const std::exception &e) {
            Application::showException(e);
            code = 1;
        }
    }

    // The forms go in reverse order of creation; the entry form's
    // destruction writes the end entry and releases the shared block.
    form->setAboutBox(nullptr);
    hidden.about.reset();
    hidden.second.reset();
    form.reset();
    return code;
}
