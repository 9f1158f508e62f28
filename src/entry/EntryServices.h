// What the entry commands need from the window that is the window's own:
// the input focus, the message line and closing the form. The commands ask
// the user through dialogs:: (platform/Dialogs.h).
#pragma once

#include <QString>

class EntryServices {
public:
    virtual ~EntryServices() = default;

    // Moves the input focus to the header field with this component name.
    virtual void focusField(const QString &componentName) = 0;
    // Writes the message line panMsg.
    virtual void setMessage(const QString &text) = 0;
    // Closes the entry form (which ends the program).
    virtual void closeForm() = 0;
};
