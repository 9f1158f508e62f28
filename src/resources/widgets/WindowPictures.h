// The pictures of the entry form's buttons by name, drawn for the entry
// program and used by the register's window too
// (entry/pictures/*.xpm beside this file, compiled in by this library).
// GUI thread only.
#pragma once

#include <QIcon>

namespace pictures {

// The button picture `name` ("clear", "load", "save", "print", "help",
// "exit" for the toolbar; "first", "prior", "next", "last", "add",
// "delete", "deleteall" for the grid buttons, which carry a normal and a
// disabled state side by side). A null icon for an unknown name.
QIcon button(const char *name);

} // namespace pictures
