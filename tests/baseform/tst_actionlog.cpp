/*
 * Checks the action log through the bytes it leaves on disk: where the log lies, how it is
 * trimmed, what an entry looks like and how errors are worded. The log's path is shared state of
 * the logger, so init() points it at an absent file in a temporary folder before each test and
 * cleanup() resets it. The last two tests start real processes of the helper program on the same
 * log, because interference between programs cannot be shown from within one process.
 */
#include "baseform/ActionLog.h"
#include "platform/AppException.h"
#include "platform/Component.h"
#include "platform/Cp950.h"
#include "platform/Exceptions.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>
#include <unistd.h>

namespace {

// Stands in for a form's button: a QObject that is also a named Component, so an error entry has
// both a class name and a sender name to report. Q_OBJECT makes the meta-object say TSpeedButton
// instead of QObject.
class TSpeedButton : public QObject, public Component {
    Q_OBJECT
public:
    explicit TSpeedButton(const QString &name) : Component(this, nullptr) { setName(name); }
};

// A sender that is no Component and so has no component name; its entry is expected to leave out
// the SenderName part altogether.
class TPlainObject : public QObject {
    Q_OBJECT
};

// A file that cannot be opened reads as empty, so a test that must tell a missing log from an
// empty one asks QFile::exists() instead.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file is closed on return, so its bytes are written out before the logger opens it. A failing
// check here marks the test as failed but returns from this function alone; the calling test goes
// on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Builds a log line without its line break, which the caller adds in the style it needs. The
// number makes each line distinct, so a comparison shows exactly which lines survived a trim; the
// padding is plain dots, one byte each.
QByteArray numberedLine(int n, int padding = 0)
{
    return cp950::encode(QStringLiteral("2026/01/02 03:04:05 rvx3401 - 第%1行").arg(n)) + QByteArray(padding, '.');
}

} // namespace

class TestActionLog : public QObject {
    Q_OBJECT
private:
    // One folder serves all tests of the run and is removed with this object, which is why init()
    // deletes the log left by the test before.
    QTemporaryDir m_dir;
    QString m_log;

    // Runs `writers` real processes that append `entries` entries each to the
    // log from the moment `start` on, and waits for them: true when every one
    // finished with exit code 0.
    bool appendFromProcesses(int writers, int entries, qint64 start)
    {
        // All processes are started before any is waited for, and they get the same start time, so
        // their appending overlaps.
        QList<QProcess *> processes;
        for (int w = 0; w < writers; ++w) {
            auto *p = new QProcess(this);
            p->start(QStringLiteral(RVX_ACTIONLOG_WRITER),
                     {m_log, QString::number(entries), QStringLiteral("W%1").arg(w), QString::number(start)});
            processes.append(p);
        }
        bool finished = true;
        for (QProcess *p : processes) {
            // The earlier result stands last in the condition on purpose: with finished in front,
            // one failure would short-circuit the wait for the remaining processes, and they would
            // be deleted while still running.
            finished = p->waitForFinished(60000) && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0
                && finished;
            delete p;
        }
        return finished;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_log = m_dir.filePath(QStringLiteral("Action.Log"));
        QFile::remove(m_log);
        SetActionLogPath(m_log);
    }
    void cleanup() { SetActionLogPath(QString()); }

    void logLivesBesideTheExecutable()
    {
        // An empty path selects the default place, undoing what init() has just set.
        SetActionLogPath(QString());
        QCOMPARE(ActionLogPath(), QCoreApplication::applicationDirPath() + QStringLiteral("/Action.Log"));
    }

    void trimKeepsTheLastLines_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QByteArray>("breakBytes");
        QTest::addColumn<bool>("finalBreak");
        QTest::addColumn<int>("padding");  // long lines: a log of megabytes
        QTest::newRow("2999 CR LF") << 2999 << QByteArray("\r\n") << true << 0;
        // The rows stand on both sides of the limit of 3000 and mix the line breaks. A last line
        // without a break counts as a line too, so 3000 such lines stay untouched and 3001 are
        // trimmed.
        QTest::newRow("3000 LF only") << 3000 << QByteArray("\n") << true << 0;
        QTest::newRow("3000 last without break") << 3000 << QByteArray("\r\n") << false << 0;
        QTest::newRow("3000 long lines") << 3000 << QByteArray("\n") << true << 700;
        QTest::newRow("3001 CR LF") << 3001 << QByteArray("\r\n") << true << 0;
        QTest::newRow("3001 CR only") << 3001 << QByteArray("\r") << true << 0;
        QTest::newRow("3001 last without break") << 3001 << QByteArray("\n") << false << 0;
        QTest::newRow("3001 long lines") << 3001 << QByteArray("\r\n") << true << 700;
        QTest::newRow("10000 CR LF") << 10000 << QByteArray("\r\n") << true << 0;
        QTest::newRow("10000 long lines") << 10000 << QByteArray("\r\n") << true << 700;
    }
    void trimKeepsTheLastLines()
    {
        QFETCH(int, lines);
        QFETCH(QByteArray, breakBytes);
        QFETCH(bool, finalBreak);
        QFETCH(int, padding);
        QByteArray original;
        // The break is left off after the last line when finalBreak is false.
        for (int n = 1; n <= lines; ++n)
            original += numberedLine(n, padding) + (n < lines || finalBreak ? breakBytes : QByteArray());
        writeAll(m_log, original);
        TrimActionLog();
        const QByteArray after = readAll(m_log);
        if (lines <= ActionLogMaxLines) {
            QCOMPARE(after, original);  // not rewritten: even its line breaks stay
            return;
        }
        QByteArray expected;
        // The kept lines are the last ones: of 3001 lines numbers 2 to 3001, of 10000 numbers 7001
        // to 10000. Each is expected with CR LF, whatever break it had before and even if it had
        // none.
        for (int n = lines - ActionLogMaxLines + 1; n <= lines; ++n)
            expected += numberedLine(n, padding) + "\r\n";
        QCOMPARE(after, expected);
    }

    void trimWithoutLogCreatesNothing()
    {
        TrimActionLog();
        QVERIFY(!QFile::exists(m_log));
    }

    void entryIsOneDatedCp950LineWithCrLf()
    {
        // The stamp in the log has whole seconds, so an entry written at 05.9 reads as 05.0 and
        // would seem older than the test's start; one second of slack covers that.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        WriteActionLog(EndEntryText());
        WriteActionLog(QStringLiteral("第二行\n續行"));  // a break inside a message is written unchanged
        const QByteArray bytes = readAll(m_log);
        const QString text = cp950::decode(bytes);
        // The pattern is anchored at both ends, so the log must hold these two entries and nothing
        // else. The lone LF inside the second message stays as it is, while each entry ends in CR
        // LF.
        static const QRegularExpression line(
            QStringLiteral("^(\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d) tst_actionlog - 動作: 程式結束\r\n"
                           "\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d tst_actionlog - 第二行\n續行\r\n$"));
        const QRegularExpressionMatch m = line.match(text);
        QVERIFY2(m.hasMatch(), qPrintable(text));
        const QDateTime stamp = QDateTime::fromString(m.captured(1), QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        QVERIFY(stamp >= before && stamp <= QDateTime::currentDateTime().addSecs(1));
        // Looks at the raw bytes as well, so the encoding is checked without relying on the
        // decoder.
        QVERIFY(bytes.contains(cp950::encode(QStringLiteral(" - 動作: 程式結束\r\n"))));
    }

    void characterOutsideCp950KeepsTheEntry()
    {
        // Each character that the code page lacks becomes one question mark. The emoji takes two
        // UTF-16 units in the QString but still yields a single mark, and the text around it is
        // kept.
        WriteActionLog(QStringLiteral("錯誤 é 😀 x"));
        QVERIFY(readAll(m_log).endsWith(cp950::encode(QStringLiteral(" - 錯誤 ? ? x\r\n"))));
    }

    void startEntryListsEveryParameterEachFollowedByABlank_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        // The empty fifth parameter still gets its blank, hence the two blanks between P4 and
        // RVX3401, and the last parameter is followed by one before the bracket.
        QTest::newRow("six parameters")
            << QStringList{"/opt/rvx/rvx3401", "P1", "P2", "王小明", "P4", "", "RVX3401"}
            << "動作: 程式執行 (ParamStr: /opt/rvx/rvx3401 P1 P2 王小明 P4  RVX3401 )";
        QTest::newRow("executable only") << QStringList{"rvx3401"} << "動作: 程式執行 (ParamStr: rvx3401 )";
        QTest::newRow("nine parameters") << QStringList{"x", "1", "2", "3", "4", "5", "6", "7", "8", "9"}
                                         << "動作: 程式執行 (ParamStr: x 1 2 3 4 5 6 7 8 9 )";
    }
    void startEntryListsEveryParameterEachFollowedByABlank()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        QCOMPARE(StartEntryText(arguments), expected);
        QCOMPARE(EndEntryText(), QStringLiteral("動作: 程式結束"));
    }

    void errorTextNamesSenderAndException_data()
    {
        // The numbers are indexes that the test resolves itself, since the sender objects exist
        // only while it runs: 0 to 3 pick the button, the application, the plain object and null;
        // exception 0 is the EConvertError, 1 the runtime_error.
        QTest::addColumn<int>("sender");
        QTest::addColumn<int>("exception");
        QTest::addColumn<QString>("expected");
        const QString head = QStringLiteral("錯誤: 程式執行錯誤 (SenderClassName: ");
        QTest::newRow("component") << 0 << 0
            << head + "\"TSpeedButton\", SenderName: \"SpeedButton3\", ExceptionClassName: \"EConvertError\", "
                      "Message: \"'1x' is not a valid integer value\")";
        // The application object keeps an empty SenderName in its entry, whereas the plain object
        // and a null sender have no such part.
        QTest::newRow("application object") << 1 << 0
            << head + "\"QCoreApplication\", SenderName: \"\", ExceptionClassName: \"EConvertError\", "
                      "Message: \"'1x' is not a valid integer value\")";
        QTest::newRow("other object") << 2 << 1
            << head + "\"TPlainObject\", ExceptionClassName: \"std::runtime_error\", Message: \"第一行\n第二行\")";
        QTest::newRow("no sender") << 3 << 1
            << head + "\"\", ExceptionClassName: \"std::runtime_error\", Message: \"第一行\n第二行\")";
    }
    void errorTextNamesSenderAndException()
    {
        QFETCH(int, sender);
        QFETCH(int, exception);
        QFETCH(QString, expected);
        TSpeedButton button(QStringLiteral("SpeedButton3"));
        TPlainObject plain;
        QObject *senders[] = {&button, QCoreApplication::instance(), &plain, nullptr};
        const EConvertError convert(QStringLiteral("'1x' is not a valid integer value"));
        const std::runtime_error runtime("第一行\n第二行");
        // The cast gives both branches the common type std::exception. The reference still leads
        // to the original object, so its real class can be named and nothing is sliced.
        const std::exception &e = exception == 0 ? static_cast<const std::exception &>(convert) : runtime;
        QCOMPARE(ErrorEntryText(senders[sender], e), expected);
    }

    void exceptionIsLoggedThenShown()
    {
        QStringList shown;
        // The shower notes whether the log exists at the moment the exception is shown. As init()
        // removed the file, finding it proves that the entry was written first.
        appexception::setDefaultShower([&](const std::exception &e) {
            shown.append(appexception::messageOf(e) + (QFile::exists(m_log) ? " after log" : " before log"));
        });
        TSpeedButton button(QStringLiteral("btnSave"));
        LogAppException(&button, EInOutError(QStringLiteral("I/O error 103")));
        QCOMPARE(shown, QStringList{QStringLiteral("I/O error 103 after log")});
        QVERIFY(readAll(m_log).endsWith(cp950::encode(
            QStringLiteral("SenderName: \"btnSave\", ExceptionClassName: \"EInOutError\", Message: \"I/O error 103\")\r\n"))));

        // A log that cannot be written still lets the user see the exception.
        SetActionLogPath(m_dir.filePath(QStringLiteral("missing/folder/Action.Log")));
        LogAppException(nullptr, EInOutError(QStringLiteral("I/O error 5")));
        // The shower refers to the local list shown, so it must not stay installed after this test
        // has ended.
        appexception::setDefaultShower(nullptr);
        QCOMPARE(shown.size(), 2);
        // Only the start is compared, because the suffix speaks of m_log, which exists from the
        // first half of the test, and not of the path that could not be written.
        QVERIFY(shown.last().startsWith(QStringLiteral("I/O error 5")));
    }

    void unwritableFolderWritesNothingAndRaisesNothing_data()
    {
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::newRow("read-only folder") << true;
        QTest::newRow("folder is a file") << false;
    }
    void unwritableFolderWritesNothingAndRaisesNothing()
    {
        QFETCH(bool, readOnlyFolder);
        // The row's name becomes the folder's name, so the two rows do not meet in the shared
        // temporary folder.
        const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
        QString log;
        QByteArray existing;
        if (readOnlyFolder) {
            QVERIFY(QDir().mkpath(folder));
            log = folder + QStringLiteral("/Action.Log");
            // With 3005 lines the log is over the limit, so a trim that managed to write would cut
            // five of them and be noticed.
            for (int n = 1; n <= 3005; ++n)
                existing += numberedLine(n) + "\r\n";
            writeAll(log, existing);
            QVERIFY(QFile::setPermissions(log, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            // Permission bits do not hold root back, so under root the calls below would write the
            // log after all; the helper program is then run under another user id.
            if (::access(QFile::encodeName(folder).constData(), W_OK) == 0) {
                // Root may write anywhere: a program of an ordinary user tries instead.
                QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                        QFile::ReadOther | QFile::ExeOther);
                QProcess user;
                user.start(QStringLiteral("setpriv"), {"--reuid=65534", "--regid=65534", "--clear-groups",
                                                       QStringLiteral(RVX_ACTIONLOG_WRITER), log, "3", "U"});
                // The helper returns 0 or 2 by itself, so 1 or 127 means that it was not brought
                // to run, for example because setpriv is absent or may not change the user. The
                // test is skipped then, not failed.
                if (!user.waitForFinished(30000) || user.exitCode() == 127 || user.exitCode() == 1) {
                    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                    QSKIP("no way to run as an ordinary user here");
                }
                QCOMPARE(user.exitCode(), 0);  // ran normally
                QCOMPARE(readAll(log), existing);  // and wrote nothing, not even the trim
                QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                return;
            }
        } else {
            writeAll(folder, "a file, not a folder");
            // The path leads through a regular file, so it cannot be opened by any user, root
            // included.
            log = folder + QStringLiteral("/Action.Log");
        }
        SetActionLogPath(log);
        TrimActionLog();
        WriteActionLog(EndEntryText());
        // No check is needed for exceptions: one that escaped from these three calls would end the
        // test as failed.
        LogAppException(nullptr, EInOutError(QStringLiteral("x")));
        if (readOnlyFolder) {
            QCOMPARE(readAll(log), existing);
            // The owner needs write access again, or the log could not be deleted from the folder
            // when the temporary folder is removed.
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        } else {
            QCOMPARE(readAll(folder), QByteArray("a file, not a folder"));
        }
    }

    void programsWritingAtOnceNeverTearALine()
    {
        // Eight real processes append 500 entries each at the same moment.
        const int writers = 8, entries = 500;
        // The 300 ms give the processes time to start up; each then waits for this moment before
        // it writes.
        const qint64 start = QDateTime::currentMSecsSinceEpoch() + 300;
        QVERIFY(appendFromProcesses(writers, entries, start));
        const QString text = cp950::decode(readAll(m_log));
        QVERIFY(text.endsWith(QStringLiteral("\r\n")));
        // The final CR LF is cut off first, as splitting would otherwise yield an empty last line
        // that does not fit the pattern.
        const QStringList lines = text.chopped(2).split(QStringLiteral("\r\n"));
        static const QRegularExpression shape(
            QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d rvx_actionlog_writer - 寫入測試 (W\\d) (\\d+)$"));
        // Holds writer and number, such as "W3 17". The line count and the set's size both being
        // 4000 means that no entry is missing and none stands there twice.
        QSet<QString> seen;
        for (const QString &line : lines) {
            const QRegularExpressionMatch m = shape.match(line);
            QVERIFY2(m.hasMatch(), qPrintable(line));
            seen.insert(m.captured(1) + QLatin1Char(' ') + m.captured(2));
        }
        QCOMPARE(lines.size(), writers * entries);  // none lost: appends never refuse one another
        QCOMPARE(seen.size(), writers * entries);
    }

    void trimWhileOthersAppendLosesNoEntry()
    {
        // Eight real processes append 500 entries each while a ninth trims
        // the log over and over. A trim removes only the oldest lines, so of
        // each writer's entries those still there are its last ones, without
        // a gap; no line is torn.
        const int writers = 8, entries = 500;
        // The log starts exactly at the limit, so the first entries appended already give the
        // trimming process something to cut.
        QByteArray old;
        for (int n = 1; n <= ActionLogMaxLines; ++n)
            old += numberedLine(n) + "\r\n";
        writeAll(m_log, old);
        const QString stop = m_dir.filePath(QStringLiteral("stop-trimming"));
        QFile::remove(stop);
        const qint64 start = QDateTime::currentMSecsSinceEpoch() + 300;
        QProcess trimmer;
        trimmer.start(QStringLiteral(RVX_ACTIONLOG_WRITER),
                      {QStringLiteral("--trimmer"), m_log, QString::number(start), stop});
        QVERIFY(appendFromProcesses(writers, entries, start));
        // The stop file is created after the writers have ended, so the trimming goes on during
        // all of their appending.
        writeAll(stop, "stop");
        QVERIFY(trimmer.waitForFinished(60000));
        QCOMPARE(trimmer.exitCode(), 0);
        const int replaced = trimmer.readAllStandardOutput().trimmed().toInt();
        // Without a single replacement the appends and the trims never met, and the checks below
        // would prove nothing.
        QVERIFY2(replaced > 0, "the log was never trimmed while the others appended");

        const QString text = cp950::decode(readAll(m_log));
        QVERIFY(text.endsWith(QStringLiteral("\r\n")));
        const QStringList lines = text.chopped(2).split(QStringLiteral("\r\n"));
        QVERIFY(lines.size() >= ActionLogMaxLines);  // every trim keeps 3000
        static const QRegularExpression entry(
            QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d rvx_actionlog_writer - 寫入測試 W(\\d) (\\d+)$"));
        static const QRegularExpression oldLine(QStringLiteral("^2026/01/02 03:04:05 rvx3401 - 第\\d+行$"));
        QList<QList<int>> seen(writers);
        for (const QString &line : lines) {
            const QRegularExpressionMatch m = entry.match(line);
            if (m.hasMatch())
                seen[m.captured(1).toInt()].append(m.captured(2).toInt());
            else
                QVERIFY2(oldLine.match(line).hasMatch(), qPrintable(line));
        }
        int kept = 0;
        for (int w = 0; w < writers; ++w) {
            const QList<int> &numbers = seen.at(w);
            kept += int(numbers.size());
            // The kept numbers must run up to 500 without a gap. If 120 entries of a writer
            // remain, they have to be 381 to 500: 500 - 120 + 1 = 381 for the first. A writer
            // whose entries were all trimmed away has an empty list and passes.
            for (qsizetype i = 0; i < numbers.size(); ++i)
                QVERIFY2(numbers.at(i) == entries - numbers.size() + 1 + i,
                         qPrintable(QStringLiteral("W%1: entry %2 lost or out of place (%3 kept)")
                                        .arg(w).arg(entries - numbers.size() + 1 + i).arg(numbers.size())));
        }
        qInfo("%d trims replaced the log; %d of %d entries still in it", 
              replaced, kept, writers * entries);
    }
};

// The main function without a GUI creates a QCoreApplication, which is the class name that the
// "application object" row expects.
QTEST_GUILESS_MAIN(TestActionLog)
#include "tst_actionlog.moc"
