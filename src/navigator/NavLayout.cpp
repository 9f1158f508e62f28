#include "navigator/NavLayout.h"

#include <algorithm>

namespace {

// Cells side by side, a new row for a cell that would cross the right edge.
NavLayoutResult layoutFitted(const NavLayoutInput &in)
{
    NavLayoutResult out;
    int x = 0, y = 0, rowHeight = 0;
    const auto place = [&](QSize size) {
        if (x > 0 && x + size.width() > in.clientWidth) {
            x = 0;
            y += rowHeight;
            rowHeight = 0;
        }
        const QRect cell(QPoint(x, y), size);
        x += size.width();
        rowHeight = std::max(rowHeight, size.height());
        return cell;
    };
    const auto buttonSize = [&in](int id) {
        const int fitted = in.captionWidths[id];
        return QSize(fitted > 0 ? fitted : in.buttonWidth, in.buttonHeight);
    };
    for (int id = 0; id < tbbClose; ++id)
        if (in.visible.contains(TButtonID(id)))
            out.buttons[id] = place(buttonSize(id));
    out.extras.reserve(in.extras.size());
    for (const QSize &size : in.extras)
        out.extras.append(place(in.controlSize ? QSize(in.buttonWidth, in.buttonHeight) : size));
    if (in.visible.contains(tbbClose))
        out.buttons[tbbClose] = place(buttonSize(tbbClose));
    if (in.autoSize)
        out.height = y + std::max(rowHeight, in.buttonHeight) + 1;
    return out;
}

} // namespace

NavLayoutResult LayoutButtons(const NavLayoutInput &in)
{
    if (in.fitCaptions)
        return layoutFitted(in);
    NavLayoutResult out;
    const int c = in.clientWidth;
    int x = 0, y = 0, cw = in.buttonWidth, ch = in.buttonHeight;
    for (int id = 0; id < tbbClose; ++id) {
        if (!in.visible.contains(TButtonID(id)))
            continue;
        out.buttons[id] = QRect(x, y, cw, ch);
        x += cw;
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
