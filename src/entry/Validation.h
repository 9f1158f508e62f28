// The save command's checks on the form: required header fields, required
// cells (trimmed, CP950 byte lengths, whole numbers) and text that CP950
// cannot hold. The first fault found is the one reported.
#pragma once

#include <QString>

#include <optional>

class EntryModel;

namespace validation {

struct Fault {
    QString message;    // exactly as shown to the user
    QString fieldName;  // header field to focus, "" for a grid cell
    int row = -1;       // grid cell of the fault, -1 for a header field
    int col = -1;
};

// What the save command asks of a required item column: at most maxBytes
// CP950 bytes, or a whole number (which has no length limit of its own).
struct ColumnRule {
    int maxBytes = 0;
    bool wholeNumber = false;
};
// The rule of item column `col` (1..10; no limit outside). Rules of columns
// without the required mark are never applied.
ColumnRule columnRule(int col);
// A grid column whose header text contains it is required.
inline const QString kRequiredMark = QStringLiteral("*");
// Removes leading and trailing characters up to U+0020 (blanks, controls).
QString trimmed(const QString &text);
// The platform's integer conversion: optional sign, decimal digits, or hex
// introduced by "$", "x", "X", "0x", "0X"; 32-bit signed range.
bool isWholeNumber(const QString &text);

// Required header fields (component order), then required cells row by
// row and column by column, then every value, cell and header text that
// CP950 cannot hold. Nothing when the form may be saved.
std::optional<Fault> check(const EntryModel &form);

// The messages of the faults, as the user reads them.
QString headerMissingMessage();
QString emptyCellMessage(const QString &header);
QString tooLongMessage(const QString &header, int limit);
QString notNumberMessage(const QString &header);
QString unencodableMessage(const QString &label, const QString &character);
QString lineEndMessage(const QString &label);

} // namespace validation
