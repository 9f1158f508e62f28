// The code box's rule between its shown code and its selected entry, for
// the control and for the entry form's model alike: a code set by program
// selects the entry whose code (Values[i]) equals it exactly, else none
// (-1); the stored value is the selected entry's code, or empty. QtCore only.
#pragma once

#include <QString>
#include <QStringList>

namespace codechoice {

// The entry of `code` among the first `entries` of `values` (all of them
// when negative); -1 when none equals it exactly.
int entryOf(const QStringList &values, const QString &code, qsizetype entries = -1);
// `index` when it names one of `entries` entries, else -1 (none).
int validEntry(int index, qsizetype entries);
// The code of entry `index`; "" when it names none.
QString codeOf(const QStringList &values, int index);

} // namespace codechoice
