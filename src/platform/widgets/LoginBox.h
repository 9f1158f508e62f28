// The login box: what the database asks (which role's password, or why the
// last one was refused), the role, a password field that shows no
// characters, OK and Cancel. Modal over the window the user works in.
// The typed text is handed over once and the field emptied, so the
// dialog keeps no copy. GUI thread only.
#pragma once

#include "platform/Dialogs.h"

#include <QDialog>

#include <optional>

class QLineEdit;

namespace dialogs {

class LoginBox : public QDialog {
    Q_OBJECT
public:
    explicit LoginBox(const LoginRequest &request, QWidget *parent = nullptr);

    // The password field (for tests that type into it).
    QLineEdit *passwordEdit() const { return m_password; }

    // Runs the box: the password typed, or nothing when cancelled.
    std::optional<QString> ask();

private:
    QLineEdit *m_password = nullptr;
};

} // namespace dialogs
