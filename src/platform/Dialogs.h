// Asking the user, GUI-free: message boxes of four kinds, the two file
// dialogs and the login box behind one interface, so commands, the navigator and the data
// core talk to the user only through it. The application object
// (platform/widgets/Application.h) installs the presenter that shows real
// boxes (platform/widgets/Dialogs.h); a program without a window may
// install one of its own. Tests script the user's answers (setScript /
// setFileScript) and, while they record, read what was shown (history()).
// GUI thread only.
#pragma once

#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace dialogs {

enum class Kind {
    Plain,         // application title, no icon (validation and file-format errors)
    Information,   // notices
    Confirmation,  // questions
    Error,         // a refused code, a failed update, an exception
};

enum Button : unsigned { NoButton = 0, Ok = 0x1, Cancel = 0x2, Yes = 0x4, No = 0x8 };
Q_DECLARE_FLAGS(Buttons, Button)
Q_DECLARE_OPERATORS_FOR_FLAGS(Buttons)
using Answer = Button;

// A box as it was asked for: the title is the application's title.
struct Shown {
    Kind kind = Kind::Plain;
    QString title;
    QString text;
    Buttons buttons = Ok;
};

struct FileRequest {
    bool save = false;
    QString title;
    QString directory;      // initial folder
    QString fileName;       // default name
    QString filter;         // Qt filter text, e.g. "RVX Files [*.RVX] (*.RVX)"
    QString defaultSuffix;  // without the dot
    bool confirmOverwrite = true;  // save only: the dialog asks before replacing
};

// The login box: whose password for what (the text says which database
// wants it, or why the last one was refused). The password typed is for
// one connect: never stored, logged or shown.
struct LoginRequest {
    QString text;
    QString user;
    bool again = false;  // the last password was refused
};

// What shows the boxes and dialogs.
class Presenter {
public:
    virtual ~Presenter() = default;
    virtual Answer showBox(const Shown &box) = 0;
    virtual std::optional<QString> chooseFile(const FileRequest &request) = 0;
    // One or more existing files to open; by default the one chooseFile gives.
    virtual std::optional<QStringList> chooseFiles(const FileRequest &request);
    // The password typed in the login box, or nothing when the user
    // cancelled; by default nothing (no one to ask).
    virtual std::optional<QString> askPassword(const LoginRequest &request);
};

// Installs the presenter (not owned; nullptr removes it). Without one a box
// is recorded and answered as if the user closed it (see escapeAnswer) and
// no file is chosen.
void setPresenter(Presenter *presenter);
Presenter *presenter();

// Shows a modal box and returns the button that closed it (closing the box
// counts as escapeAnswer(buttons)).
Answer show(Kind kind, const QString &text, Buttons buttons = Ok);
// The plain box: the application's title, no icon, OK.
void plain(const QString &text);
// A chosen file name, or nothing when the user cancelled.
std::optional<QString> chooseFile(const FileRequest &request);
// One or more existing files chosen to open (never an empty list), or
// nothing when the user cancelled.
std::optional<QStringList> chooseFiles(const FileRequest &request);

// The password typed in the login box, or nothing when the user cancelled
// (also without a presenter). Not recorded in history().
std::optional<QString> askPassword(const LoginRequest &request);

// The answer of a box closed without a button: Cancel, else No, else Ok.
Answer escapeAnswer(Buttons buttons);
// The application's title as boxes show it (its display name, else its name).
QString applicationTitle();

// Test hooks. A script answers instead of the user; an empty function
// restores the presenter.
void setScript(std::function<Answer(const Shown &)> script);
void setFileScript(std::function<std::optional<QString>(const FileRequest &)> script);
// chooseFiles' answers; without one, chooseFiles takes the file script's one file.
void setFilesScript(std::function<std::optional<QStringList>(const FileRequest &)> script);
// askPassword's answers.
void setLoginScript(std::function<std::optional<QString>(const LoginRequest &)> script);

// While a Recording lives, every box asked for (scripted or shown) is added
// to history(); when the last one ends the history is dropped. Nothing else
// records, so a program keeps none of the boxes it showed.
class Recording {
public:
    Recording();
    ~Recording();
    Recording(const Recording &) = delete;
    Recording &operator=(const Recording &) = delete;
};
const QList<Shown> &history();
void clearHistory();

} // namespace dialogs
