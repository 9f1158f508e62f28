// The entry form's commands, without a window: save, load, the grid
// commands, clear screen and exit. They work on the model, ask the user
// through dialogs:: and use the window only for what is its own
// (EntryServices). Errors that no command handles (a file that cannot be
// read or written, a file to load that is not CP950 text and so no data
// file of this program, text that CP950 cannot hold) are thrown as
// exceptions for the application's error handling. GUI thread only.
#pragma once

#include "platform/Dialogs.h"

#include <QString>

class EntryModel;
class EntryServices;

class EntryCommands {
public:
    // Both must outlive the commands.
    EntryCommands(EntryModel &form, EntryServices &services);

    void clearScreen();
    void load();
    void save();
    void exit();
    void firstRow();
    void priorRow();
    void nextRow();
    void lastRow();
    void insertRow();      // after the current row
    void deleteRow();      // the current row
    void deleteAllRows();

    // The form's two file dialogs: the folder, the filter, the default name
    // and extension.
    static dialogs::FileRequest OpenDialog1();
    static dialogs::FileRequest SaveDialog1();
    // "A:\" when a drive A exists (Windows), otherwise the user's home folder.
    static QString initialFolder();

    // The save command's final name: cut before the first ".RVX", append ".RVX".
    static QString finalFileName(const QString &chosen);
    static QString replaceQuestion(const QString &finalName);

private:
    EntryModel &m_form;
    EntryServices &m_services;
};
