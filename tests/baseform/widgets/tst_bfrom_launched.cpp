// The base form in a program started by the launcher: this test program
// runs with eight command-line parameters of its own (see main below).
#include "baseform/ActionLog.h"
#include "baseform/Launcher.h"
#include "baseform/widgets/BFROM.h"
#include "platform/Cp950.h"
#include "platform/Exceptions.h"
#include "platform/widgets/Application.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <memory>

// A form whose close question always says no.
class RefusingForm : public TfmBase {
    Q_OBJECT
public:
    int asked = 0;
    void FormCloseQuery(bool &canClose) override
    {
        ++asked;
        canClose = false;
    }
};

namespace {
const char *const LauncherParams[] = {"USER01", "PW", "王小明", "D1", "", "RVX3401", "退運貨物申請", "X8"};
}

class tst_BFROMLaunched : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString logPath() const { return m_dir.filePath("Action.Log"); }
    // The entries of the log without their timestamps.
    QStringList entries() const
    {
        QFile log(logPath());
        if (!log.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = cp950::decode(log.readAll()).split("\r\n", Qt::SkipEmptyParts);
        for (QString &line : lines)
            line = line.mid(20);
        return lines;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        SetActionLogPath(logPath());
        QVERIFY(TfmBase::launched());
    }
    void init() { QFile::remove(logPath()); }
    void cleanup() { TfmBase::setMainForm(nullptr); }

    void creationFromTheCommandLine()
    {
        TfmBase::setApplicationTitle(QString());
        std::unique_ptr<TfmBase> form(TfmBase::createForm<TfmBase>());
        const QString fields[] = {form->Param1, form->Param2, form->Param3, form->Param4,
                                  form->Param5, form->Param6, form->Param7, form->Param8};
        for (int i = 0; i < 8; ++i)
            QCOMPARE(fields[i], QString::fromUtf8(LauncherParams[i]));
        QCOMPARE(form->windowTitle(), QString("RVX3401 退運貨物申請      作業人員：王小明"));
        QCOMPARE(TfmBase::applicationTitle(), QString("退運貨物申請"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QString("退運貨物申請"));  // message boxes

        // A second form, while the first is the main form, leaves the title alone.
        TfmBase::setApplicationTitle("changed");
        std::unique_ptr<TfmBase> second(TfmBase::createForm<TfmBase>());
        QCOMPARE(second->windowTitle(), form->windowTitle());
        QCOMPARE(TfmBase::applicationTitle(), QString("changed"));
        QCOMPARE(TfmBase::mainForm(), form.get());

        // Forms never shown have no window yet: no start entry; each
        // destroyed base form writes its end entry.
        QCOMPARE(entries(), QStringList());
        second.reset();
        form.reset();
        QCOMPARE(entries().size(), 2);
        QVERIFY(entries()[1].endsWith(" - 動作: 程式結束"));
    }

    void logEntriesAndExceptionHandler()
    {
        auto form = std::unique_ptr<TfmBase>(TfmBase::createForm<TfmBase>());
        QCOMPARE(entries(), QStringList());  // written when the window is created
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(form->windowClassName(), QString("RVX3401"));
        QString start = QCoreApplication::applicationFilePath().section('/', -1)
                        + " - 動作: 程式執行 (ParamStr: " + QCoreApplication::arguments().first() + ' ';
        for (const char *p : LauncherParams)
            start += QString::fromUtf8(p) + ' ';
        start += ')';
        QCOMPARE(entries(), QStringList{start});

        // Exceptions nothing handled are logged in front of the error box.
        const dialogs::Recording recording;
        dialogs::setScript([](const dialogs::Shown &) { return dialogs::Ok; });
        Application::handleException(form->panMsg, EConvertError("'x' is not a valid integer value"));
        dialogs::setScript(nullptr);
        QCOMPARE(entries().size(), 2);
        QVERIFY(entries()[1].endsWith("錯誤: 程式執行錯誤 (SenderClassName: \"QLabel\", SenderName: \"panMsg\", "
                                      "ExceptionClassName: \"EConvertError\", Message: \"'x' is not a valid integer value\")"));
        QCOMPARE(dialogs::history().size(), 1);

        form.reset();
        QCOMPARE(entries().size(), 3);
        QVERIFY(entries()[2].endsWith(" - 動作: 程式結束"));
    }

    // Without a window system the launcher's number comes from the
    // process table and reaches the window procedure directly.
    void endCommandSkipsTheCloseQuestion()
    {
        std::unique_ptr<RefusingForm> form(TfmBase::createForm<RefusingForm>());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(!form->close());  // an ordinary close asks, and is refused
        QCOMPARE(form->asked, 1);

        QTimer::singleShot(0, form.get(), [&] { form->WndProc(launcher::WM_SETAP(), 0); });
        QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(1); });  // guard against a hang
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(form->asked, 1);
    }

    void launcherCommands_data()
    {
        QTest::addColumn<QList<int>>("commands");
        QTest::addColumn<bool>("minimized");
        QTest::newRow("1 minimizes") << QList<int>{1} << true;
        QTest::newRow("2 restores") << QList<int>{1, 2} << false;
        QTest::newRow("3 restores like 2") << QList<int>{1, 3} << false;
        QTest::newRow("4 re-aligns only") << QList<int>{1, 4} << true;
        QTest::newRow("5 does nothing") << QList<int>{1, 5} << true;
        QTest::newRow("another message") << QList<int>{1, -1} << true;
    }
    void launcherCommands()
    {
        QFETCH(QList<int>, commands);
        QFETCH(bool, minimized);
        std::unique_ptr<TfmBase> form(TfmBase::createForm<TfmBase>());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        for (int c : commands) {
            if (c < 0)
                QVERIFY(!form->WndProc(launcher::WM_SETMENU(), 2));
            else
                QVERIFY(!form->WndProc(launcher::WM_SETAP(), quint64(c)));  // always passed on
        }
        QCOMPARE(form->isMinimized(), minimized);
        if (!minimized)
            QVERIFY(form->windowState() & Qt::WindowMaximized);  // back as it was
    }
};

// The test runs as a launched program: eight parameters after the program,
// which Qt Test itself must not see.
int main(int argc, char **argv)
{
    std::vector<char *> args{argv[0]};
    std::vector<QByteArray> storage;
    for (const char *p : LauncherParams)
        storage.emplace_back(p);
    for (QByteArray &p : storage)
        args.push_back(p.data());
    int count = int(args.size());
    args.push_back(nullptr);
    Application app(count, args.data());
    launcher::registerMessages();
    tst_BFROMLaunched test;
    QStringList testArgs{QString::fromLocal8Bit(argv[0])};
    for (int i = 1; i < argc; ++i)
        testArgs.append(QString::fromLocal8Bit(argv[i]));
    return QTest::qExec(&test, testArgs);
}

#include "tst_bfrom_launched.moc"
