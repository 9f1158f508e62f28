#include "RVX3401.h"

#include "baseform/widgets/BFROM.h"
#include "baseform/widgets/ProgramStart.h"
#include "entry/widgets/Help.h"
#include "entry/widgets/RVX3401FM.h"
#include "platform/ApplicationComponent.h"

#include <memory>

int RunEntryProgram(int &argc, char **argv)
{
    // 1. The modules' initialisation is the family's start-up.
    return RunProgram(argc, argv, [](ProgramForms &forms) -> QWidget * {
        // 2. The entry form; the first form created is the main window. The
        // program's forms are the application's (the server set-up visits them).
        auto *form = forms.keep(TfmBase::createForm<TFORM_RPT>(ApplicationComponent::instance()));
        // 3. The family's base form once more: never shown, no part in the work.
        forms.keep(TfmBase::createForm<TfmBase>(ApplicationComponent::instance()));
        // 4. The instructions dialog, hidden until F1. A window of the
        // program's own, so the window system returns to the form when it
        // closes; the program, not the form, destroys it.
        auto *about = forms.keep(std::make_unique<TAboutBox1>(form));
        form->setAboutBox(about);
        forms.onRelease([form] { form->setAboutBox(nullptr); });
        // 5. The event loop runs until the main window closes; the forms go
        // in reverse order of creation, each base form's destruction writing
        // its end entry and releasing its shared block.
        return form;
    });
}
