/*
 * Checks how an exception yields its text and run-time class name, which exceptions reach the
 * display hook, and how names of window messages turn into numbers. The hook and the registrar
 * outlast a single call, so the tests that install them put nullptr back at the end.
 */
#include "platform/AppException.h"
#include "platform/Exceptions.h"
#include "platform/WindowMessages.h"

#include <QTest>

#include <stdexcept>

RVX_DECLARE_EXCEPTION(ETestFailure, EInOutError)

class TestAppException : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exceptionsCarryMessageAndRunTimeClassName()
    {
        const ETestFailure own(QStringLiteral("磁碟已滿"));
        QCOMPARE(appexception::messageOf(own), QStringLiteral("磁碟已滿"));
        QCOMPARE(appexception::classNameOf(own), QStringLiteral("ETestFailure"));
        QCOMPARE(QString::fromUtf8(own.what()), QStringLiteral("磁碟已滿"));
        // The name follows the object and not the type of the reference, so a handler for
        // EInOutError still learns that it holds an ETestFailure.
        const EInOutError &asBase = own;
        QCOMPARE(QString::fromLatin1(asBase.className()), QStringLiteral("ETestFailure"));
        const std::runtime_error foreign("bad thing");
        QCOMPARE(appexception::messageOf(foreign), QStringLiteral("bad thing"));
        QCOMPARE(appexception::classNameOf(foreign), QStringLiteral("std::runtime_error"));
    }

    void standardDisplayNeverShowsAbort()
    {
        QStringList shown;
        appexception::setDefaultShower([&](const std::exception &e) { shown.append(appexception::messageOf(e)); });
        appexception::showDefault(EAbort(QStringLiteral("silent")));
        try {
            Abort();
        } catch (const Exception &e) {
            appexception::showDefault(e);  // still silent when caught as the base class
        }
        appexception::showDefault(EConvertError(QStringLiteral("'x' is not a valid integer value")));
        appexception::setDefaultShower(nullptr);
        appexception::showDefault(EConvertError(QStringLiteral("nobody shows this")));
        // Four exceptions went in: the two aborts are filtered out and the last one finds no
        // shower, which leaves one text.
        QCOMPARE(shown, QStringList{QStringLiteral("'x' is not a valid integer value")});
    }

    void registeredMessagesShareNumbersByName()
    {
        const quint32 setAp = winmsg::registerWindowMessage(QStringLiteral("WM_SETAP"));
        const quint32 setMenu = winmsg::registerWindowMessage(QStringLiteral("WM_SETMENU"));
        QVERIFY(setAp >= 0xC000 && setAp <= 0xFFFF);
        QVERIFY(setMenu >= 0xC000 && setMenu <= 0xFFFF);
        QVERIFY(setAp != setMenu);
        QCOMPARE(winmsg::registerWindowMessage(QStringLiteral("WM_SETAP")), setAp);
        QCOMPARE(winmsg::registerWindowMessage(QStringLiteral("wm_setap")), setAp);  // names ignore case
        // Zero lies outside the range for registered messages, so it can mark an empty name as
        // refused.
        QCOMPARE(winmsg::registerWindowMessage(QString()), 0u);
        winmsg::setRegistrar([](const QString &) { return 77u; });
        QCOMPARE(winmsg::registerWindowMessage(QStringLiteral("WM_SETAP")), 77u);
        winmsg::setRegistrar(nullptr);
        // The built-in numbers survive a custom registrar: the name gets its first number again,
        // not 77.
        QCOMPARE(winmsg::registerWindowMessage(QStringLiteral("WM_SETAP")), setAp);
    }
};

QTEST_GUILESS_MAIN(TestAppException)
#include "tst_appexception.moc"
