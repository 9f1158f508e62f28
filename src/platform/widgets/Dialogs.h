// Message boxes and file dialogs behind one small interface, so commands
// talk to the user only through it and tests can script the user's answers
// (setScript / setFileScript) and read what was shown (history()). A box is
// wide enough for a window manager to show its whole title; the file
// dialogs show sizes, types and dates in Chinese and in full.
// GUI thread only.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace dialogs {

enum class Kind {
    Plain,         // application title, no icon (validation and file-format errors)
    Information,   // notices
    Confirmation,  // questions
    Error,         // a refused code, a failed update, an exception
};

using Buttons = QMessageBox::StandardButtons;
using Answer = QMessageBox::StandardButton;

struct Shown {
    Kind kind;
    QString title;
    QString text;
    Buttons buttons;
};

// Shows a modal message box and returns the button that closed it
// (Escape or the close box give Cancel, or No when there is no Cancel).
Answer show(Kind kind, const QString &text, Buttons buttons = QMessageBox::Ok, QWidget *parent = nullptr);

// The plain box: the application's title, no icon, OK.
void plain(const QString &text, QWidget *parent = nullptr);

struct FileRequest {
    bool save = false;
    QString title;
    QString directory;      // initial folder
    QString fileName;       // default name
    QString filter;         // Qt filter text, e.g. "RVX Files [*.RVX] (*.RVX)"
    QString defaultSuffix;  // without the dot
    bool confirmOverwrite = true;  // save only: the dialog asks before replacing
};

// A chosen file name, or nothing when the user cancelled.
std::optional<QString> chooseFile(const FileRequest &request, QWidget *parent = nullptr);

// Test hooks. A script answers instead of the user; nullptr restores the
// real dialogs. Every box shown (scripted or real) is added to history().
void setScript(std::function<Answer(const Shown &)> script);
void setFileScript(std::function<std::optional<QString>(const FileRequest &)> script);
const QList<Shown> &history();
void clearHistory();

} // namespace dialogs
