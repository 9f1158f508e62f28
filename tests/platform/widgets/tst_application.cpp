#include "platform/AppException.h"
#include "platform/Exceptions.h"
#include "platform/widgets/Application.h"
#include "platform/Dialogs.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <stdexcept>

namespace {

// A button whose click handler fails the way the case says.
class FailingButton : public QPushButton {
public:
    // Must be set before the click, because calling an empty std::function throws
    // std::bad_function_call and the test would see the wrong exception.
    std::function<void()> fail;

protected:
    // The release is not passed on to QPushButton, so the exception comes straight out of the
    // event handler and not out of a slot.
    void mouseReleaseEvent(QMouseEvent *) override { fail(); }
};

} // namespace

class TestApplication : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        dialogs::clearHistory();
        // Without a scripted answer a modal box could wait for a click that never comes.
        dialogs::setScript([](const dialogs::Shown &) { return dialogs::Ok; });
        // A handler left by an earlier test may hold references to that test's local variables, so
        // it has to go before the next one starts.
        Application::setExceptionHandler(nullptr);
    }
    void cleanup() { dialogs::setScript(nullptr); }

    void exceptionFromEventHandlerGoesToErrorBox_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");  // empty: nothing shown
        QTest::newRow("own exception") << 0 << "'abc' is not a valid integer value";
        QTest::newRow("standard exception") << 1 << "vector too long";
        // EAbort ends an operation quietly: it is caught like the others but leaves the history
        // empty.
        QTest::newRow("silent abort") << 2 << "";
        QTest::newRow("anything else") << 3 << "Unknown exception";
    }
    void exceptionFromEventHandlerGoesToErrorBox()
    {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        FailingButton button;
        button.fail = [kind] {
            switch (kind) {
            case 0: throw EConvertError(QStringLiteral("'abc' is not a valid integer value"));
            case 1: throw std::length_error("vector too long");
            case 2: throw EAbort(QStringLiteral("abort"));
            // An int has no message and is not a std::exception, so only the fixed text can be
            // shown for it.
            default: throw 42;
            }
        };
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);  // the event loop survives
        QCOMPARE(dialogs::history().size(), shown.isEmpty() ? 0 : 1);
        if (!shown.isEmpty()) {
            QCOMPARE(dialogs::history().first().kind, dialogs::Kind::Error);
            QCOMPARE(dialogs::history().first().text, shown);
        }
    }

    void installedHandlerGetsSenderAndException()
    {
        QObject *sender = nullptr;
        QString message;
        Application::setExceptionHandler([&](QObject *s, const std::exception &e) {
            sender = s;
            message = appexception::messageOf(e);
            Application::showException(e);
        });
        FailingButton button;
        button.setObjectName(QStringLiteral("SpeedButton3"));
        button.fail = [] { throw EInOutError(QStringLiteral("I/O error 5")); };
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(sender, &button);
        QCOMPARE(message, QStringLiteral("I/O error 5"));
        // The one box comes from the handler's own showException call; if the default display ran
        // as well there would be two.
        QCOMPARE(dialogs::history().size(), 1);

        // An abort never reaches the handler; a failing handler is contained.
        sender = nullptr;
        // Sender was cleared just before, so it would point to the button again if the handler had
        // been called.
        Application::handleException(&button, EAbort(QString()));
        QCOMPARE(sender, nullptr);
        Application::setExceptionHandler([](QObject *, const std::exception &) { throw 1; });
        // The handler throws an int here. The test passes only if handleException lets nothing
        // out.
        Application::handleException(nullptr, EInOutError(QStringLiteral("x")));
    }

    void exceptionFromTimerSlotIsReportedToo()
    {
        QTimer::singleShot(0, this, [] { throw EInvalidOperation(QStringLiteral("Cannot focus a disabled window")); });
        // The timer fires only once events are processed, which this macro does while it waits for
        // the box.
        QTRY_COMPARE(dialogs::history().size(), 1);
        QCOMPARE(dialogs::history().first().text, QStringLiteral("Cannot focus a disabled window"));
    }

    void standardDisplayIsTheApplications()
    {
        appexception::showDefault(EConvertError(QStringLiteral("bad")));
        QCOMPARE(dialogs::history().size(), 1);
        QCOMPARE(dialogs::history().first().text, QStringLiteral("bad"));
    }

private:
    const dialogs::Recording m_recording;  // the boxes each case shows are read back
};

int main(int argc, char **argv)
{
    // The tests need this class and not a plain QApplication, since the exception handling under
    // test belongs to it.
    Application app(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_application.moc"
