// The user of a test: while it lives it answers the system's boxes and
// file dialogs instead of a person, and the boxes shown and the file
// dialogs asked for are on its record. The boxes are the dialogs history,
// recorded while it lives: dialogs::clearHistory() starts them afresh.
#pragma once

#include "platform/Dialogs.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

namespace testsupport {

// One answer: yes or no as the user means it (yes: Yes where the box
// offers it, else OK; no: the box closed, dialogs::escapeAnswer), or the
// very button pressed, offered or not.
class Reply {
public:
    // Implicit, so that a test writes its answers as {true, false} or {dialogs::No}.
    Reply(bool yes) : m_yes(yes) {}
    Reply(dialogs::Answer button) : m_button(button) {}
    dialogs::Answer to(dialogs::Buttons offered) const
    {
        if (m_button)
            return *m_button;
        if (!m_yes)
            return dialogs::escapeAnswer(offered);
        return (offered & dialogs::Yes) ? dialogs::Yes : dialogs::Ok;
    }

private:
    bool m_yes = false;
    std::optional<dialogs::Answer> m_button;
};

class ScriptedUser {
public:
    // Which boxes take their answer from `answers`: only the questions (the
    // others are closed with OK), or every box.
    enum Policy { Questions, EveryBox };

    QList<Reply> answers;  // first to last
    Reply otherwise;       // the answer once `answers` is used up
    QStringList open;      // the files chosen in an open dialog; empty: cancelled
    QString save;          // the name given in a save dialog; empty: cancelled
    QList<dialogs::FileRequest> fileRequests;  // as asked, in order
    // Told of each box and file dialog before it is answered, for a fixture
    // that logs them in line with what else it sees.
    std::function<void(const dialogs::Shown &)> onBox;
    std::function<void(const dialogs::FileRequest &)> onFile;

    explicit ScriptedUser(Policy policy = Questions, Reply otherwise = true) : otherwise(otherwise)
    {
        dialogs::clearHistory();
        dialogs::setScript([this, policy](const dialogs::Shown &box) {
            if (onBox)
                onBox(box);
            if (policy == Questions && box.kind != dialogs::Kind::Confirmation)
                return dialogs::Ok;
            return (answers.isEmpty() ? this->otherwise : answers.takeFirst()).to(box.buttons);
        });
        dialogs::setFileScript([this](const dialogs::FileRequest &request) {
            asked(request);
            const QString chosen = request.save ? save : open.value(0);
            return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen);
        });
        dialogs::setFilesScript([this](const dialogs::FileRequest &request) {
            asked(request);
            return open.isEmpty() ? std::nullopt : std::optional<QStringList>(open);
        });
    }
    ~ScriptedUser()
    {
        dialogs::setScript({});
        dialogs::setFileScript({});
        dialogs::setFilesScript({});
    }
    ScriptedUser(const ScriptedUser &) = delete;
    ScriptedUser &operator=(const ScriptedUser &) = delete;

    // From here on the presenter shows the boxes and whoever is at the
    // keyboard answers them; they stay on the record.
    void showRealBoxes() { dialogs::setScript({}); }

    const QList<dialogs::Shown> &shown() const { return dialogs::history(); }
    QStringList texts() const
    {
        QStringList t;
        for (const dialogs::Shown &s : shown())
            t.append(s.text);
        return t;
    }

private:
    void asked(const dialogs::FileRequest &request)
    {
        fileRequests.append(request);
        if (onFile)
            onFile(request);
    }

    dialogs::Recording m_recording;
};

// The user of the data tests: every box closed with OK.
struct Boxes : ScriptedUser {
    Boxes() : ScriptedUser(EveryBox, dialogs::Ok) {}
};

} // namespace testsupport
