// The user's answers to the system's boxes in a test: every box answered
// with OK, and the texts of what was shown kept, for as long as it lives.
#pragma once

#include "platform/Dialogs.h"

#include <QStringList>

namespace testdb {

struct Boxes {
    Boxes()
    {
        dialogs::clearHistory();
        dialogs::setScript([](const dialogs::Shown &) { return dialogs::Ok; });
    }
    ~Boxes()
    {
        dialogs::setScript({});
        dialogs::clearHistory();
    }
    Boxes(const Boxes &) = delete;
    Boxes &operator=(const Boxes &) = delete;

    QStringList texts() const
    {
        QStringList t;
        for (const dialogs::Shown &s : dialogs::history())
            t.append(s.text);
        return t;
    }
};

} // namespace testdb
