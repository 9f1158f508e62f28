#include "LoginBox.h"

#include "resources/Messages.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogs {

LoginBox::LoginBox(const LoginRequest &request, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LoginBox"));
    setWindowTitle(msg(Msg::LoginTitle));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(request.text, this);
    text->setObjectName(QStringLiteral("LoginText"));
    text->setWordWrap(true);
    layout->addWidget(text);

    auto *form = new QFormLayout;
    auto *user = new QLabel(request.user, this);
    user->setObjectName(QStringLiteral("LoginUser"));
    form->addRow(msg(Msg::LoginUser), user);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("LoginPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    // No input method: it would see (and may remember) what is typed.
    m_password->setAttribute(Qt::WA_InputMethodEnabled, false);
    form->addRow(msg(Msg::LoginPassword), m_password);
    layout->addLayout(form);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(msg(Msg::ButtonOk));
    buttons->button(QDialogButtonBox::Cancel)->setText(msg(Msg::Cancel));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    m_password->setFocus();
    setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('M')) * 36);
}

std::optional<QString> LoginBox::ask()
{
    const bool accepted = exec() == QDialog::Accepted;
    std::optional<QString> password;
    if (accepted)
        password = m_password->text();
    m_password->clear();
    return password;
}

} // namespace dialogs
