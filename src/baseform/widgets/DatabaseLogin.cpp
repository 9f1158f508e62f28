#include "baseform/widgets/DatabaseLogin.h"

#include "platform/Dialogs.h"

namespace {

// Overwrites the typed text before it is let go, where no copy shares it.
void wipe(QString &text)
{
    if (text.isDetached())
        text.fill(QChar(u'\0'));
    text = QString();
}

} // namespace

bool ConnectWithLogin(const QString &user, const LoginAttempt &attempt)
{
    std::optional<QString> refusal = attempt(QString());
    bool typed = false;
    while (refusal) {
        std::optional<QString> password = dialogs::askPassword({*refusal, user, typed});
        if (!password)
            return false;
        typed = true;
        refusal = attempt(*password);
        wipe(*password);
    }
    return true;
}
