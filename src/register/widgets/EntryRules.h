// What the register window takes from the entry program's form model: the
// designed colour of a header field, the code lists of the two coded
// fields and the save checks on an application. The model's headers stay
// in this unit: they do not mix with the data layer's. QtCore only.
#pragma once

#include "platform/Colors.h"
#include "register/RegisterFile.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace entryrules {

// The header field's background colour on the entry form (aqua for a
// field that must be filled).
TColor fieldColour(const QString &field);

// A code box's lists on the entry form: the codes and the texts shown.
struct CodeLists {
    QStringList values;
    QStringList items;
};
CodeLists codeLists(const QString &field);

// The first fault the entry program's save checks find, as it tells it.
struct Fault {
    QString message;
    QString field;  // the header field to focus, "" for an item cell
};
std::optional<Fault> saveFault(const ApplicationData &application);

} // namespace entryrules
