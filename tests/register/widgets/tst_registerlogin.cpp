// The register window's start on a shared database that asks for a
// password (scram-sha-256, as a site would): libpq has none, so the login
// box asks; a wrong password brings the box again and nothing else; the
// right one connects as the clerk's role with its rights; Cancel leaves
// the module closed. The password is in no box, message or error text,
// nor in the window's message line or any text it shows.
#include "RegisterTestKit.h"

#include "register/widgets/RVX3402FM.h"
#include "register/widgets/RegisterLogin.h"
#include "resources/Messages.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace regtest;

class tst_RegisterLogin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup() { dialogs::setLoginScript({}); }
    void wrongPasswordAsksAgain_data();
    void wrongPasswordAsksAgain();

private:
    QTemporaryDir m_dir;
};

void tst_RegisterLogin::initTestCase()
{
    // libpq finds no password of its own: an empty password file, no PGPASSWORD.
    QFile empty(m_dir.filePath(QStringLiteral("pgpass")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    qunsetenv("PGPASSWORD");
    qputenv("PGPASSFILE", empty.fileName().toLocal8Bit());
}

void tst_RegisterLogin::wrongPasswordAsksAgain_data()
{
    QTest::addColumn<QStringList>("typed");  // the answers, in order; "" for Cancel
    QTest::addColumn<bool>("connected");
    QTest::newRow("right at once") << QStringList{QStringLiteral("*")} << true;
    QTest::newRow("wrong twice, then right") << QStringList{QStringLiteral("wrong-1"), QStringLiteral("wrong-2"), QStringLiteral("*")} << true;
    QTest::newRow("wrong, then cancel") << QStringList{QStringLiteral("wrong-1"), QString()} << false;
    QTest::newRow("cancel") << QStringList{QString()} << false;
}

void tst_RegisterLogin::wrongPasswordAsksAgain()
{
    QFETCH(QStringList, typed);
    QFETCH(bool, connected);
    Site site(QStringLiteral("QPSQL"), QStringLiteral("login"));
    site.clerk(QStringLiteral("clerk"), urAdd | urQuery);
    DatabaseTarget target = site.targetFor(QStringLiteral("clerk"));
    const QString role = target.user;
    target.password.clear();  // as the program starts: none given

    testsupport::ScriptedUser user(testsupport::ScriptedUser::EveryBox);
    QList<dialogs::LoginRequest> asked;
    dialogs::setLoginScript([&](const dialogs::LoginRequest &request) -> std::optional<QString> {
        asked.append(request);
        const QString answer = typed.value(asked.size() - 1);
        if (answer.isEmpty())
            return std::nullopt;
        return answer == QLatin1String("*") ? site.rolePassword : answer;
    });
    RVX3402DM dm;
    QCOMPARE(OpenWithLogin(dm, target), connected);
    QCOMPARE(dm.RemoteServer()->Connected(), connected);

    // One box a try, the first saying whose password, each later one that it was refused.
    QCOMPARE(asked.size(), typed.size());
    const QString database = site.info.databaseName;
    const QString server = site.info.host + QLatin1Char(':') + QString::number(site.info.port);
    for (qsizetype i = 0; i < asked.size(); ++i) {
        const QString why = i == 0 ? msg(Msg::LoginPasswordNeeded).arg(database, server, role)
                                   : msg(Msg::LoginPasswordRefused).arg(database, server, role);
        QCOMPARE(asked.at(i).text, msg(Msg::RegisterCannotOpen).arg(target.displayText(), why));
        QCOMPARE(asked.at(i).user, role);
        QCOMPARE(asked.at(i).again, i > 0);
        QVERIFY(!asked.at(i).text.contains(site.rolePassword));
    }
    QCOMPARE(user.texts(), QStringList{});  // the login box and nothing else
    if (!connected)
        return;
    dm.LoadUser(QString());
    QCOMPARE(dm.USER()->ID(), role);
    QCOMPARE(dm.USER()->Role()->Rights(), TUserRights(urAdd | urQuery));

    // The window on it: the password typed is in no text it shows.
    std::unique_ptr<TRVX3402FM> form(TfmBase::createForm<TRVX3402FM>(&dm));
    form->OpenMaximized = false;
    dm.OpenAll();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QStringList shown{form->windowTitle(), form->panMsg->text(), form->panDBMode->text()};
    for (const QLineEdit *edit : form->findChildren<QLineEdit *>())
        shown.append(edit->text());
    for (const QLabel *label : form->findChildren<QLabel *>())
        shown.append(label->text());
    for (const QString &text : std::as_const(shown))
        QVERIFY2(!text.contains(site.rolePassword), qPrintable(text));
    form.reset();
}

QTEST_MAIN(tst_RegisterLogin)
#include "tst_registerlogin.moc"
