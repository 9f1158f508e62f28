// The entry program's form as the register window is compared with: where
// its header fields are, its labels, the lists of its code boxes. Kept in
// a unit of its own: the entry form's headers do not mix with the data
// layer's.
#pragma once

#include <QHash>
#include <QRect>
#include <QStringList>

struct EntryFormLayout {
    QHash<QString, QRect> fields;           // by component name
    QStringList labels;                     // the texts the user sees beside them
    QHash<QString, QStringList> codeValues; // the code boxes' Values and Items
    QHash<QString, QStringList> codeItems;
};

// Builds the entry form (a second base form) and reads it.
EntryFormLayout entryFormLayout();
