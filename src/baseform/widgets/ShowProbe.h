// The start-up probe shared by the family's programs (ProgramStart) and the
// start-up benchmark's bare programs: with RVX_EXIT_AFTER_SHOW set in the environment, the window
// writes "shown" to standard output once its first paint has been done and
// flushed, then closes. Install it on the main window before showing it.
// GUI thread only.
#pragma once

#include "baseform/widgets/FirstPaint.h"

#include <QWidget>

#include <cstdio>

namespace showprobe {

inline void installIfAsked(QWidget *window)
{
    if (!qEnvironmentVariableIsSet("RVX_EXIT_AFTER_SHOW"))
        return;
    new FirstPaint(window, [window] {
        std::fputs("shown\n", stdout);
        std::fflush(stdout);
        window->close();
    });
}

} // namespace showprobe
