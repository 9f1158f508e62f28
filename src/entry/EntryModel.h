// The entry form's model: the header fields made from the application
// form's definition (entry/ApplicationForm.h), the detail grid and the
// line buffer. EntryModel is the root: it owns everything below it. GUI
// thread only.
#pragma once

#include "entry/DetailGrid.h"
#include "entry/HeaderField.h"
#include "platform/StringList.h"

#include <QList>
#include <QObject>

class EntryModel : public QObject {
    Q_OBJECT
public:
    // Creates the header fields of the definition in its component order,
    // the grid (header row + one empty item row) and an empty line buffer.
    explicit EntryModel(QObject *parent = nullptr);

    // Header fields in component order (kind, imp_appl_cust, ..., goods_st_addr).
    const QList<HeaderField *> &fields() const { return m_fields; }
    // By component name, exact first, then without regard to case; nullptr if none.
    HeaderField *field(const QString &name) const;
    MaskedField *maskedField(const QString &name) const;
    CodeBoxField *codeBox(const QString &name) const;

    DetailGrid &grid() { return *m_grid; }
    const DetailGrid &grid() const { return *m_grid; }
    // The line buffer (Memo1): lines are never wrapped or split.
    StringList &lineBuffer() { return *m_lines; }
    const StringList &lineBuffer() const { return *m_lines; }

    // Every header field empty, no code box entry selected, every item cell
    // empty; the row count, header row and current cell stay.
    void clear();

private:
    QList<HeaderField *> m_fields;
    DetailGrid *m_grid;
    StringList *m_lines;
};
