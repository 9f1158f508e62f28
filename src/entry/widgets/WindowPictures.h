// The pictures of the entry form's buttons, drawn for this program
// (src/resources/widgets/entry/pictures/*.xpm, compiled in by rvx_resources_widgets).
// GUI thread only.
#pragma once

#include <QIcon>

namespace entrywindow {

// The picture `name` ("clear", "load", "save", "print", "help", "exit" for
// the toolbar; "first", "prior", "next", "last", "add", "delete",
// "deleteall" for the grid buttons, which carry a normal and a disabled
// state side by side). A null icon for an unknown name.
QIcon picture(const char *name);

} // namespace entrywindow
