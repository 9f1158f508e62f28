// One application as the data file holds it, and the file itself through
// the entry program: its reader and save checks going in, its save checks
// and writer going out. The entry form's model stays inside this unit (the
// data layer's headers do not mix with the entry form's). QtCore only.
#pragma once

#include "entry/Validation.h"

#include <QList>
#include <QString>
#include <QStringList>

class EntryModel;

// The header values in the order of regschema::headerFields() and the
// items' ten cells each (grid columns 1..10), all as the file holds them.
struct ApplicationData {
    QStringList header;
    QList<QStringList> items;
};

namespace regfile {

// The largest file the register reads: an item line of the widest cells
// the checks allow is under 600 bytes, so this holds over 100,000 items,
// more than any application keyed by hand.
inline constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

// The entry program's save checks on the application, run on its values
// as they stand, then the register's own: no NUL in a field or cell (the
// databases cannot store it as text). The first fault, or nothing when it
// may be saved.
std::optional<validation::Fault> check(const ApplicationData &application);

// Reads `path` with the entry program's reader and checks it with its save
// checks. ERegisterRefused with the entry program's message and the reason:
// a file that cannot be read, is no regular file (a device, a pipe) or is
// larger than kMaxFileBytes (ReadFault), is not Big5 text, not a data file
// of this program (NotBig5), has a malformed item line or a masked header
// field longer than its input positions, which the reader would cut
// (FormatError), or fails a save check or holds a NUL (SaveCheck).
ApplicationData readChecked(const QString &path);

// The save checks, then the writer: the file (CP950, CR LF) replaces any
// file at `path` whole. ERegisterRefused (SaveCheck) with the check's message;
// EInOutError when it cannot be written.
void write(const ApplicationData &application, const QString &path);

// Into and out of the entry form's model.
void toForm(const ApplicationData &application, EntryModel &form);
ApplicationData fromForm(const EntryModel &form);

} // namespace regfile
