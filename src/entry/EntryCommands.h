// The entry form's commands, without a window: save, load, the grid
// commands, clear screen and exit. They work on the model and talk to the
// user only through EntryServices. Errors that no command handles (a file
// that cannot be read or written, a file to load that is not CP950 text and
// so no data file of this program, text that CP950 cannot hold) are thrown
// as exceptions for the application's error handling. GUI thread only.
#pragma once

#include <QObject>
#include <QString>

class EntryModel;
class EntryServices;

class EntryCommands {
public:
    // Both must outlive the commands.
    EntryCommands(EntryModel &form, EntryServices &services);

    void SpeedButton1Click(QObject *sender = nullptr);   // clear screen
    void SpeedButton2Click(QObject *sender = nullptr);   // load
    void SpeedButton3Click(QObject *sender = nullptr);   // save
    void SpeedButton5Click(QObject *sender = nullptr);   // exit
    void SpeedButton7Click(QObject *sender = nullptr);   // first item row
    void SpeedButton8Click(QObject *sender = nullptr);   // previous item row
    void SpeedButton9Click(QObject *sender = nullptr);   // next item row
    void SpeedButton10Click(QObject *sender = nullptr);  // last item row
    void SpeedButton11Click(QObject *sender = nullptr);  // insert after the current row
    void SpeedButton12Click(QObject *sender = nullptr);  // delete the current row
    void SpeedButton13Click(QObject *sender = nullptr);  // delete all rows

    // The save command's final name: cut before the first ".RVX", append ".RVX".
    static QString finalFileName(const QString &chosen);
    static QString replaceQuestion(const QString &finalName);

    static inline const QString kFirstReached = QStringLiteral("已至最首筆!");
    static inline const QString kLastReached = QStringLiteral("已至最末筆!");

private:
    EntryModel &m_form;
    EntryServices &m_services;
};
