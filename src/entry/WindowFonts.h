// Fonts of the entry program's windows. The forms name the Windows Ming
// faces "細明體" and "新細明體" (MingLiU, PMingLiU), which a Linux machine
// lacks; installFontSubstitutions() maps them to the installed AR PL UMing
// face so Chinese text renders in a Ming face. GUI thread only.
#pragma once

#include <QString>

class QWidget;

namespace entrywindow {

// The Ming face the Windows names are mapped to.
inline constexpr const char *MingFace = "AR PL UMing TW";

// Maps the four Windows face names to MingFace. Idempotent; call once
// after the application object exists and before the first form is built.
void installFontSubstitutions();

// Sets the widget's font to `family` at `pixels` pixels high (character
// height, as the form definitions give it), keeping the other attributes.
void setPixelFont(QWidget *widget, const QString &family, int pixels);

} // namespace entrywindow
