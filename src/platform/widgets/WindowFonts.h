// The fonts of the family's windows. The forms name the Windows Ming
// faces "細明體" and "新細明體" (MingLiU, PMingLiU) and, for the base form
// itself, the Windows face "System", which a Linux machine lacks;
// installFontSubstitutions() maps them all to the installed AR PL UMing
// face, so Chinese text renders in a Ming face and a program loads that
// one font file only. GUI thread only.
#pragma once

#include <QString>

class QWidget;

namespace fonts {

// The Ming face the Windows names are mapped to.
inline constexpr const char *MingFace = "AR PL UMing TW";

// Maps the Windows face names to MingFace. Idempotent; call once after the
// application object exists and before the first form is built.
void installFontSubstitutions();

// Text is drawn from the glyphs' outlines without hinting. Measuring a
// hinted Ming glyph runs the auto-hinter on its outline, several times the
// cost of reading it, for each of the form's few hundred characters in
// each of its sizes; unhinted, the Ming face at the forms' 16 and 19
// pixels looks much the same. Call before the first form is built.
void preferUnhintedText();

// Sets the widget's font to `family` at `pixels` pixels high (character
// height, as the form definitions give it), keeping the other attributes.
void setPixelFont(QWidget *widget, const QString &family, int pixels);

} // namespace fonts
