// The save command's checks: required header fields, required cells
// (trimmed, CP950 byte lengths, whole numbers) and text that CP950 cannot
// hold or a line break the file cannot keep. They run on plain data
// (header values by field name, item rows of cells) or on the entry form's
// model, under the application form's definition. The first fault found
// is the one reported, as a value: what is wrong and where; its message is
// made from that.
#pragma once

#include "entry/ApplicationForm.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class EntryModel;

namespace validation {

enum class FaultKind {
    HeaderMissing,  // a required header field is empty
    CellEmpty,      // a required cell is empty (after trimming)
    CellTooLong,    // a required cell is longer than its column's byte limit
    NotWholeNumber, // a whole-number cell is not one
    Unencodable,    // a value or cell holds a character CP950 cannot hold
    LineBreak,      // a value or cell holds a line break
};

struct Fault {
    FaultKind kind = FaultKind::HeaderMissing;
    QString fieldName;  // header field of the fault, "" for a cell
    int row = -1;       // item row of a cell (from 1, the grid's row), -1 for a header field
    int col = -1;       // grid column of a cell (1..10)
    QString label;      // the cell's column header text, or the field's caption
    int limit = 0;      // CellTooLong: the column's byte limit
    QString character;  // Unencodable: the first such character

    bool isHeaderFault() const { return !fieldName.isEmpty(); }
    // One of the required-cell checks (empty, too long, not a whole number).
    bool isCellRuleFault() const;
    // Exactly as shown to the user.
    QString message() const;
};

// The rule of item column `col` (1..10; no limit outside). Rules of columns
// without the required mark are never applied.
struct ColumnRule {
    int maxBytes = 0;
    bool wholeNumber = false;
};
ColumnRule columnRule(int col);
inline const QString &kRequiredMark = appform::kRequiredMark;
// Removes leading and trailing characters up to U+0020 (blanks, controls).
QString trimmed(const QString &text);
// The platform's integer conversion: optional sign, decimal digits, or hex
// introduced by "$", "x", "X", "0x", "0X"; 32-bit signed range.
bool isWholeNumber(const QString &text);

// Required header fields (component order), then required cells row by
// row and column by column, then every value and cell that CP950 cannot
// hold or that holds a line break. Nothing when the form may be saved.
// `header`: values by field name (a field not named is empty); `items`:
// each row's cells of grid columns 1..10 (a short row has empty cells).
using HeaderValues = QHash<QString, QString>;
std::optional<Fault> check(const HeaderValues &header, const QList<QStringList> &items);
// The same on the entry form's model (its header row's texts name the columns).
std::optional<Fault> check(const EntryModel &form);

// The messages of the faults, as the user reads them.
QString headerMissingMessage();
QString emptyCellMessage(const QString &header);
QString tooLongMessage(const QString &header, int limit);
QString notNumberMessage(const QString &header);
QString unencodableMessage(const QString &label, const QString &character);
QString lineEndMessage(const QString &label);

} // namespace validation
