// Shared by the entry logic tests: the worked example form and a scripted
// stand-in for the window's services and the user that records what the
// user was shown.
#pragma once

#include "ScriptedUser.h"
#include "tst_workedexample.h"

#include "entry/EntryModel.h"
#include "entry/EntryServices.h"
#include "platform/Dialogs.h"

#include <QFile>
#include <QStringList>

#include <optional>

inline void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// A valid item row for tests that need one.
inline QStringList validItem()
{
    return {QStringLiteral("1"), QStringLiteral("BENB890123456789"), QStringLiteral("847130000010"),
            QStringLiteral("筆記型電腦"), QString(), QString(), QStringLiteral("10"), QStringLiteral("SET"),
            QString(), QStringLiteral("25")};
}

// The window's services and the user at once: while it lives, it answers
// the boxes and file dialogs the commands ask for, in order, and records
// everything they show and ask.
class ScriptedServices : public EntryServices {
public:
    // What was shown, each as "plain: text", "info: text", "error: text",
    // "confirm: text", "save dialog", "open dialog", "focus: name",
    // "panMsg: text", "close".
    QStringList log;
    // Questions take their answers in order (then the box is closed); other
    // boxes are closed with OK.
    testsupport::ScriptedUser user{testsupport::ScriptedUser::Questions, false};
    QList<testsupport::Reply> &answers = user.answers;  // confirmation answers, in order
    QList<std::optional<QString>> files;                // dialog results, in order

    ScriptedServices()
    {
        user.onBox = [this](const dialogs::Shown &box) {
            switch (box.kind) {
            case dialogs::Kind::Plain: log << QStringLiteral("plain: ") + box.text; break;
            case dialogs::Kind::Information: log << QStringLiteral("info: ") + box.text; break;
            case dialogs::Kind::Error: log << QStringLiteral("error: ") + box.text; break;
            case dialogs::Kind::Confirmation: log << QStringLiteral("confirm: ") + box.text; break;
            }
        };
        // Each dialog takes the next result: the user gives it there.
        user.onFile = [this](const dialogs::FileRequest &request) {
            log << (request.save ? QStringLiteral("save dialog") : QStringLiteral("open dialog"));
            const QString next = files.isEmpty() ? QString() : files.takeFirst().value_or(QString());
            if (request.save)
                user.save = next;
            else
                user.open = next.isEmpty() ? QStringList() : QStringList{next};
        };
    }
    ScriptedServices(const ScriptedServices &) = delete;
    ScriptedServices &operator=(const ScriptedServices &) = delete;

    void focusField(const QString &name) override { log << QStringLiteral("focus: ") + name; }
    void setMessage(const QString &text) override { log << QStringLiteral("panMsg: ") + text; }
    void closeForm() override { log << QStringLiteral("close"); }
};
