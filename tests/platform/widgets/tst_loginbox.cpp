// The login box by keys, as the real presenter shows it: what it says and
// whose password it asks, the password typed into a field that shows no
// characters, OK (Enter) hands it over once, Escape cancels; the field is
// empty afterwards.
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/LoginBox.h"
#include "resources/Messages.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

class tst_LoginBox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typedPasswordOrCancel_data();
    void typedPasswordOrCancel();
};

void tst_LoginBox::typedPasswordOrCancel_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("given");
    QTest::newRow("Enter") << int(Qt::Key_Return) << true;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
}

void tst_LoginBox::typedPasswordOrCancel()
{
    QFETCH(int, key);
    QFETCH(bool, given);
    const dialogs::LoginRequest request{QStringLiteral("資料庫「rvx3402」需要使用者「chen」的密碼"), QStringLiteral("chen"), false};
    QPointer<dialogs::LoginBox> seen;
    QString echoed;
    bool masked = false;
    QTimer::singleShot(0, [&] {
        seen = qobject_cast<dialogs::LoginBox *>(QApplication::activeModalWidget());
        if (!seen)
            return;
        QLineEdit *edit = seen->passwordEdit();
        QTest::keyClicks(edit, QStringLiteral("s3cret!"));
        echoed = edit->displayText();
        masked = edit->echoMode() == QLineEdit::Password;
        QTest::keyClick(edit, Qt::Key(key));
    });
    dialogs::WidgetPresenter presenter;
    const std::optional<QString> password = presenter.askPassword(request);
    QVERIFY(seen.isNull());  // gone with the call
    QVERIFY(masked);
    QVERIFY(!echoed.contains(QLatin1String("s3cret")));
    QCOMPARE(password.has_value(), given);
    if (given)
        QCOMPARE(*password, QStringLiteral("s3cret!"));

    // What it shows: the request's text and user, the captions of the table.
    dialogs::LoginBox box(request);
    QCOMPARE(box.windowTitle(), msg(Msg::LoginTitle));
    QCOMPARE(box.findChild<QLabel *>(QStringLiteral("LoginText"))->text(), request.text);
    QCOMPARE(box.findChild<QLabel *>(QStringLiteral("LoginUser"))->text(), request.user);
    QTimer::singleShot(0, [&] {
        QTest::keyClicks(box.passwordEdit(), QStringLiteral("x"));
        QTest::keyClick(box.passwordEdit(), Qt::Key_Return);
    });
    QCOMPARE(box.ask(), std::optional<QString>(QStringLiteral("x")));
    QCOMPARE(box.passwordEdit()->text(), QString());
}

QTEST_MAIN(tst_LoginBox)
#include "tst_loginbox.moc"
