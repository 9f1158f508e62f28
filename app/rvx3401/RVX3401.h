// The entry program's start-up (unit RVX3401), on the family's start-up
// (baseform/widgets/ProgramStart.h): the modules' initialisation, the entry
// form as the main window, a second hidden base form and the hidden
// operating-instructions dialog, the event loop until the main window
// closes, then the forms' destruction (end entries, shared block release).
#pragma once

// Runs the program; returns its exit code. With the environment variable
// RVX_EXIT_AFTER_SHOW set, the program writes "shown" to its standard
// output and closes its main window once the window's first paint has been
// done and flushed (used by the start-up benchmark).
int RunEntryProgram(int &argc, char **argv);
