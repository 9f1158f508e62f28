/*
 * Places cells from left to right, wrapping into rows, and carries position and cell size on from
 * the buttons through the extras to the close button.
 */
#include "navigator/NavLayout.h"

#include <algorithm>

NavLayoutResult LayoutButtons(const NavLayoutInput &in)
{
    NavLayoutResult out;
    const int c = in.clientWidth;
    int x = 0, y = 0, cw = in.buttonWidth, ch = in.buttonHeight;
    for (int id = 0; id < tbbClose; ++id) {
        if (!in.visible.contains(TButtonID(id)))
            continue;
        out.buttons[id] = QRect(x, y, cw, ch);
        x += cw;
        // Tested after placing, so even a cell wider than the client area gets its place. With
        // width 200 and cells of 90, x = 180 wraps because 200 < 270.
        if (c < x + cw) {  // the next cell would not fit
            x = 0;
            y += ch;
        }
    }
    int rh = ch;
    out.extras.reserve(in.extras.size());
    for (const QSize &size : in.extras) {
        if (!in.controlSize) {
            cw = size.width();
            ch = size.height();
        }
        out.extras.append(QRect(x, y, cw, ch));
        x += cw;
        if (c < x + cw) {
            x = 0;
            rh = std::max(rh, ch);
            y += rh;
        }
    }
    // The close button goes last, in the cell size then in force, unwrapped.
    if (in.visible.contains(tbbClose))
        out.buttons[tbbClose] = QRect(x, y, cw, ch);
    if (in.autoSize)
        out.height = y + rh + 1;
    return out;
}
