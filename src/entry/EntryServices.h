// What the entry commands need from the window: message boxes, the two
// file dialogs, the input focus, the message line and closing the form.
// The window implements it with real dialogs; tests script the answers.
#pragma once

#include <QString>

#include <optional>

class EntryServices {
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~EntryServices() = default;

    // The plain message box: application title, no icon, OK.
    virtual void plainMessage(const QString &text) = 0;
    // The base form's information box (OK).
    virtual void InfoBox(const QString &text) = 0;
    // A confirmation box with Yes, No and Cancel.
    virtual Answer confirm(const QString &text) = 0;
    // SaveDialog1: the chosen name, or nothing when cancelled.
    virtual std::optional<QString> saveFileName() = 0;
    // OpenDialog1: the chosen name, or nothing when cancelled.
    virtual std::optional<QString> openFileName() = 0;
    // Moves the input focus to the header field with this component name.
    virtual void focusField(const QString &componentName) = 0;
    // Writes the message line panMsg.
    virtual void setMessage(const QString &text) = 0;
    // Closes the entry form (which ends the program).
    virtual void closeForm() = 0;
};
