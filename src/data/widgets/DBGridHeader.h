// The grid's column and row titles: a header view that sizes itself by
// its titles in the font they are drawn in.
//
// Qt's header measures every title in bold for its own size, because a
// highlighted section (the current cell's column and row) is drawn bold.
// That takes a bold font engine and every title's glyphs emboldened as
// soon as the grid gets its columns, before anything is highlighted: at a
// window's start, for titles that the forms' Ming face draws no larger in
// bold (its bold is emboldened from the same outlines, same line height).
// A section sized to its contents (a double click on its edge) is still
// measured as Qt measures it. GUI thread only.
#pragma once

#include <QHeaderView>

class DBGridHeader : public QHeaderView {
public:
    // Takes over the settings of the header the table view made itself
    // (clickable, highlighted sections, alignment).
    DBGridHeader(const QHeaderView &made, QWidget *parent);

    QSize sizeHint() const override;

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    mutable bool m_sizing = false;  // inside sizeHint
};
