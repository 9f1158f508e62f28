// The navigator's layout pass (LayoutButtons) as pure arithmetic: command
// buttons in TButtonID order, then the extra controls in container order,
// then the close button without a wrap test. GUI-free.
//
// With fitCaptions each command button is as wide as its caption
// (captionWidths; 0: ButtonWidth) and every cell, the close button too,
// starts a new row when it would not fit on the present one.
#pragma once

#include "navigator/Zt3NavTypes.h"

#include <QList>
#include <QRect>
#include <QSize>

#include <optional>

struct NavLayoutInput {
    int buttonWidth = 90;
    int buttonHeight = 25;
    int clientWidth = 0;
    TVisibleButtons visible;
    QList<QSize> extras;  // current sizes of the extra controls, container order
    bool controlSize = false;
    bool autoSize = false;
    bool fitCaptions = false;
    std::array<int, NavButtonCount> captionWidths{};
};

struct NavLayoutResult {
    std::array<std::optional<QRect>, NavButtonCount> buttons;  // set only for shown buttons
    QList<QRect> extras;
    std::optional<int> height;  // the new navigator height when AutoSize is on
};

NavLayoutResult LayoutButtons(const NavLayoutInput &input);
