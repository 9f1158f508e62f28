#include "register/widgets/RegisterLogin.h"

#include "baseform/widgets/DatabaseLogin.h"
#include "register/RVX3402DM.h"

bool OpenWithLogin(RVX3402DM &dm, const DatabaseTarget &target)
{
    return ConnectWithLogin(target.user, [&](const QString &password) -> std::optional<QString> {
        DatabaseTarget attempt = target;
        if (!password.isNull())
            attempt.password = password;
        try {
            dm.OpenDatabase(attempt);
        } catch (const ERegisterLogin &e) {
            return e.message();
        }
        return std::nullopt;
    });
}
