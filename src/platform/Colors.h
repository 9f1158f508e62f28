// Colours as the family's components keep them: 32-bit values, 0x00BBGGRR
// for a fixed colour, 0x80000000 plus the index of a system colour for one
// that follows the system palette. The model keeps them as values; the
// window turns them into Qt colours (controls/Zt3StyleSet.h).
#pragma once

#include <QtGlobal>

using TColor = quint32;
inline constexpr TColor clSystemColor = 0x80000000;
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clInfoBk = clSystemColor | 24;
inline constexpr TColor clYellow = 0x0000FFFF;
inline constexpr TColor clAqua = 0x00FFFF00;
inline constexpr TColor clLime = 0x0000FF00;
inline constexpr TColor clSilver = 0x00C0C0C0;
inline constexpr TColor clBlack = 0x00000000;
inline constexpr TColor clWhite = 0x00FFFFFF;
