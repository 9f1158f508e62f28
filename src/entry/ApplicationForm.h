// rvx_entry: the entry program without a window (QtCore only): the one
// definition of the application form below, the form's model, the data
// file's writer and reader, the save checks and the entry commands.
//
// The application form, defined once: the seventeen header fields and the
// ten goods columns with everything the entry program, the register and
// rvxtool need to know of them (names, captions, masks, limits, rules,
// widths, colours, code lists). Every reader goes through these tables, so
// adding a column or changing a width is one edit here.
#pragma once

#include "platform/Colors.h"

#include <QList>
#include <QString>
#include <QStringList>

enum class HeaderKind { MaskedEdit, CodeBox };

namespace appform {

// One header field of the form.
struct FieldDesign {
    QString name;            // component name, also the name in the data file and the register's column
    HeaderKind kind = HeaderKind::MaskedEdit;
    int tabOrder = 0;        // also the index of its header line in the file
    QString caption;         // label caption shown beside the field
    QString mask;            // edit mask text, "" for none
    int maxLength = 0;       // CP950 bytes for an unmasked field, 0 = no limit; -1 = none (code box)
    bool required = false;   // must not be empty on save (masked edit fields only; the design's Tag 1)
    TColor colour = clWindow;  // designed background; clAqua tells the user to fill it
    bool visible = true;     // false: the field and its label are hidden on the entry form
    QStringList values;      // a code box's codes ...
    QStringList items;       // ... and the texts shown for them, entry by entry
};

// The header fields in the form's component order (kind, imp_appl_cust,
// ..., goods_st_addr), which is also their tab order.
const QList<FieldDesign> &headerFields();
// By component name, exactly; nullptr if none.
const FieldDesign *headerField(const QString &name);
// The most characters the register's column of the field holds: a masked
// field its input positions, a code box one code; 0 for free text (no limit
// there: the window limits what is typed, the reader takes what a file holds).
int storedLength(const FieldDesign &field);

// One goods column of the detail grid (grid columns 1 to 10).
struct ItemColumn {
    int column = 0;           // grid column
    QString header;           // header text in row 0, "*" marking a required column
    QString field;            // the register's field of it
    int width = 0;            // designed width in pixels
    int maxBytes = 0;         // CP950 byte limit of a required cell (when not a whole number)
    bool wholeNumber = false; // a required cell must be a whole number instead (no limit of its own)
    bool required() const;    // the header carries kRequiredMark
};

// A grid column whose header text contains it is required.
inline const QString kRequiredMark = QStringLiteral("*");
// Columns 1 to kItemColumnCount, left to right.
inline constexpr int kItemColumnCount = 10;
const QList<ItemColumn> &itemColumns();
// Grid column `col` (1..10); an empty column without rule outside.
const ItemColumn &itemColumn(int col);
// The fixed column 0 of the grid: no header, this wide.
inline constexpr int kFixedColumnWidth = 38;

} // namespace appform
