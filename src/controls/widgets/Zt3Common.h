// Helpers the framework's components share: the process-wide default input
// method, published properties by name (how styles reach controls of any
// class), ";"-separated field lists, left padding, focus stepping and the
// selection of an edit. GUI thread only.
#pragma once

#include "platform/FieldLists.h"

#include <QFont>
#include <QString>
#include <QVariant>

class QLineEdit;
class QObject;
class QWidget;

// Input-method modes, as the platform enumerates them.
enum TImeMode {
    imDisable, imClose, imOpen, imDontCare, imSAlpha, imAlpha, imHira,
    imSKata, imKata, imChinese, imSHanguel, imHanguel
};

// Reads the input-method name from the system settings (organisation
// "Zantor", value "IME_NAME"), writing "注音" there when it is empty or
// missing. Never fails: without access, or when the value is not a text,
// the name is "注音" and nothing is written. The mode is always imChinese.
void ReadImeSetting();
// The settings ReadImeSetting stored; read once on first use if it has not run.
TImeMode DefaultImeMode();
QString DefaultImeName();

// The QObject held by a published pointer property of that name (without
// regard to case); none for a missing or non-object property.
QObject *ReadObjectProperty(const QObject *component, const QString &name);
// Stores an object into a published property. A font property (QFont)
// takes a copy of the given font and needs a font: anything else raises
// EInvalidCast. An object-pointer property takes the object when it is of
// the property's class. Missing or other properties: nothing happens.
void AssignObjectProperty(QObject *component, const QString &name, const QVariant &object);
void AssignObjectProperty(QObject *component, const QString &name, QObject *object);
// Writes an integer or text into a published property: integer, enumeration
// and flag properties take it as an integer (text that is no number raises
// EConvertError), string properties as text; others are left unchanged.
void SetValueProperty(QObject *control, const QString &name, const QVariant &value);

// Puts `pad` in front of the text until its CP950 byte length reaches `length`;
// a text that long or longer comes back unchanged.
QString LeftPad(const QString &text, QChar pad, int length);

// Moves the focus from the control to the next (or previous) tab stop of
// its window, as the window's own Tab handling does.
void StepFocus(QWidget *control, bool backward);

// Selection start and end of an edit in CP950 bytes; both are the caret
// position when nothing is selected.
struct EditSelection {
    int start = 0;
    int end = 0;
};
EditSelection GetEditSelection(const QLineEdit *edit);

// The field at the 1-based byte position `pos` of a ";"-separated list, up
// to the next ";" or the end (it may be empty); `pos` moves past that ";",
// or one past the end of the text.
QString NextListField(const QString &text, int &pos);
// The list without empty fields, and the list's non-empty fields into a
// string list: the data core's own operations, shared.
using fieldlist::NormalizeFieldList;
using fieldlist::SplitFieldList;
