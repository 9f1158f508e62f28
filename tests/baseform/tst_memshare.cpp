#include "baseform/MemShare.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

struct PeerView {
    QString output;
    // Marks a peer that crashed; a normal exit on Unix gives 0 to 255, so the two can't be
    // confused.
    int exitCode = -1;
};

// What a second, real process sees when it opens the block.
PeerView openInAnotherProcess(const QString &name, int size)
{
    QProcess peer;
    peer.start(QStringLiteral(RVX_MEMSHARE_PEER), {name, QString::number(size)});
    peer.waitForFinished(30000);
    return {QString::fromUtf8(peer.readAllStandardOutput()).trimmed(),
            peer.exitStatus() == QProcess::NormalExit ? peer.exitCode() : -1};
}

QString uniqueName(const char *what)
{
    return QStringLiteral("Orbisk Execute Program Shared Mem test %1 %2").arg(::getpid()).arg(QLatin1String(what));
}

bool existsInSystem(const QString &name)
{
    return QFile::exists(QStringLiteral("/dev/shm") +
                         QFile::decodeName(TSharedMemory::posixName(TSharedMemory::sessionName(name))));
}

// The peer started as another user (nobody), which only root can do.
constexpr uid_t OtherUser = 65534;
QString otherUserCannotRunPeers()
{
    if (::geteuid() != 0)
        return QStringLiteral("starting a program as another user needs root");
    QProcess probe;
    probe.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=%1").arg(OtherUser),
                                           QStringLiteral("--regid=%1").arg(OtherUser),
                                           QStringLiteral("--clear-groups"), QStringLiteral(RVX_MEMSHARE_PEER)});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 2)
        return QStringLiteral("user %1 cannot run the peer (setpriv missing or the build tree not readable)")
            .arg(OtherUser);
    return {};
}

PeerView openAsOtherUser(const QString &name, int size)
{
    QProcess peer;
    peer.start(QStringLiteral("setpriv"),
               {QStringLiteral("--reuid=%1").arg(OtherUser), QStringLiteral("--regid=%1").arg(OtherUser),
                QStringLiteral("--clear-groups"), QStringLiteral(RVX_MEMSHARE_PEER), name, QString::number(size)});
    peer.waitForFinished(30000);
    return {QString::fromUtf8(peer.readAllStandardOutput()).trimmed(),
            peer.exitStatus() == QProcess::NormalExit ? peer.exitCode() : -1};
}

// A program of the family killed while it holds the block: kill -9 after it
// has opened it, so the block stays behind with no holder.
bool leaveBehind(const QString &name)
{
    QProcess peer;
    peer.start(QStringLiteral(RVX_MEMSHARE_PEER), {name, QString::number(LauncherBlockSize), QStringLiteral("--hold")});
    if (!peer.waitForReadyRead(30000) || !peer.readAllStandardOutput().startsWith("created="))
        return false;
    ::kill(pid_t(peer.processId()), SIGKILL);
    peer.waitForFinished(30000);
    return peer.exitStatus() == QProcess::CrashExit && existsInSystem(name);
}

} // namespace

class TestMemShare : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondProcessOpensTheBlockUnchanged()
    {
        const QString name = uniqueName("peer");
        TSharedMemory block(name, LauncherBlockSize);
        QVERIFY(block.created());
        QCOMPARE(block.Size(), 256);
        QCOMPARE(block.mappedSize(), 256);
        auto *bytes = static_cast<unsigned char *>(block.View());
        QCOMPARE(QByteArray(reinterpret_cast<char *>(bytes), 256), QByteArray(256, '\0'));
        // Byte 0 gets 255 and byte 255 gets 0, so each value occurs once and shifted or cut data
        // shows up in the comparison.
        for (int i = 0; i < 256; ++i)
            bytes[i] = static_cast<unsigned char>(255 - i);
        // A deep copy, so the later comparison is against this moment and not against the live
        // block.
        const QByteArray before(reinterpret_cast<char *>(bytes), 256);

        const PeerView peer = openInAnotherProcess(name, LauncherBlockSize);
        QCOMPARE(peer.exitCode, 0);
        QCOMPARE(peer.output, QStringLiteral("created=0 size=256 data=") + QString::fromLatin1(before.toHex()));
        QCOMPARE(QByteArray(reinterpret_cast<char *>(bytes), 256), before);  // the peer changed nothing
        QVERIFY(existsInSystem(name));  // the peer's release left our block alone
        // Ends the mapping that bytes points into, so that pointer must not be used from here on.
        block.close();
        QVERIFY(!existsInSystem(name));  // the last holder's release discards it
        QCOMPARE(block.View(), nullptr);
        block.close();  // released once only
    }

    void launcherBlockIsSharedUnderItsExactName()
    {
        QCOMPARE(TSharedMemory::posixName(QString::fromLatin1(LauncherBlockName)),
                 QByteArray("/Orbisk Execute Program Shared Mem"));
        TSharedMemory block(QString::fromLatin1(LauncherBlockName), LauncherBlockSize);
        // The user's own block on this display, named after the launcher's.
        QString session = QStringLiteral("/dev/shm/Orbisk Execute Program Shared Mem.%1").arg(::getuid());
        if (!qEnvironmentVariableIsEmpty("DISPLAY"))
            session += QLatin1Char('.') + qEnvironmentVariable("DISPLAY").replace(QLatin1Char('/'), QLatin1String("%2F"));
        QVERIFY(QFile::exists(session));
        const PeerView peer = openInAnotherProcess(QString::fromLatin1(LauncherBlockName), LauncherBlockSize);
        QVERIFY2(peer.output.startsWith(QStringLiteral("created=0 size=256 ")), qPrintable(peer.output));
    }

    // Each user (and each display of one user) has a block of its own, as a
    // Windows session has: one user's running or left-behind block does not
    // keep another's program from starting.
    void usersAndDisplaysHaveBlocksOfTheirOwn()
    {
        const QString name = QStringLiteral("Orbisk Execute Program Shared Mem");
        const QByteArray display = qgetenv("DISPLAY");
        qputenv("DISPLAY", ":7");
        const QString onSeven = TSharedMemory::sessionName(name);
        qputenv("DISPLAY", ":8");
        const QString onEight = TSharedMemory::sessionName(name);
        qunsetenv("DISPLAY");
        const QString noDisplay = TSharedMemory::sessionName(name);
        if (display.isNull())
            qunsetenv("DISPLAY");
        else
            qputenv("DISPLAY", display);
        const QString uid = QString::number(::getuid());
        QCOMPARE(onSeven, name + QLatin1Char('.') + uid + QStringLiteral(".:7"));
        QCOMPARE(onEight, name + QLatin1Char('.') + uid + QStringLiteral(".:8"));
        QCOMPARE(noDisplay, name + QLatin1Char('.') + uid);
    }

    void twoUsersAtOnce()
    {
        if (const QString why = otherUserCannotRunPeers(); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString name = uniqueName("two users");
        TSharedMemory mine(name, LauncherBlockSize);
        static_cast<char *>(mine.View())[0] = 'r';
        const PeerView other = openAsOtherUser(name, LauncherBlockSize);
        QCOMPARE(other.exitCode, 0);
        QVERIFY2(other.output.startsWith(QStringLiteral("created=1 size=256 data=00")), qPrintable(other.output));
        QCOMPARE(static_cast<char *>(mine.View())[0], 'r');
        QVERIFY(existsInSystem(name));
    }

    void startAfterKill9_data()
    {
        QTest::addColumn<bool>("otherUser");
        QTest::newRow("same user") << false;
        QTest::newRow("another user") << true;
    }
    void startAfterKill9()
    {
        QFETCH(bool, otherUser);
        if (otherUser)
            if (const QString why = otherUserCannotRunPeers(); !why.isEmpty())
                QSKIP(qPrintable(why));
        const QString name = uniqueName(otherUser ? "kill9 other" : "kill9");
        QVERIFY(leaveBehind(name));
        if (otherUser) {
            const PeerView other = openAsOtherUser(name, LauncherBlockSize);
            QCOMPARE(other.exitCode, 0);
            QVERIFY2(other.output.startsWith(QStringLiteral("created=1 ")), qPrintable(other.output));
        }
        // The same user's next program opens what was left and, as the last
        // holder, discards it when it ends.
        TSharedMemory block(name, LauncherBlockSize);
        QVERIFY(!block.created());
        QCOMPARE(block.mappedSize(), 256);
        block.close();
        QVERIFY(!existsInSystem(name));
    }

    void namesMapFaithfullyToPosixNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("posix");
        QTest::newRow("plain") << "ABC" << QByteArray("/ABC");
        QTest::newRow("slash") << "Local\\a/b" << QByteArray("/Local\\a%2Fb");
        // The percent sign is escaped too; otherwise a name containing %2F and one containing a
        // slash would map to the same block.
        QTest::newRow("percent") << "50%/2F" << QByteArray("/50%25%2F2F");
        QTest::newRow("chinese") << "共用區" << QString::fromUtf8("/共用區").toUtf8();
    }
    void namesMapFaithfullyToPosixNames()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, posix);
        QCOMPARE(TSharedMemory::posixName(name), posix);
    }

    void existingBlockIsOpenedWhateverItsSize()
    {
        const QString name = uniqueName("size");
        TSharedMemory first(name, 4096);
        // Offset 4000 lies beyond the 256 bytes the second object asks for, so reading it there
        // proves that the whole existing block is mapped.
        static_cast<char *>(first.View())[4000] = 'x';
        TSharedMemory second(name, 256);
        QVERIFY(!second.created());
        // Size() gives what was asked for, mappedSize() what the block really has.
        QCOMPARE(second.Size(), 256);
        QCOMPARE(second.mappedSize(), 4096);
        QCOMPARE(static_cast<char *>(second.View())[4000], 'x');
        static_cast<char *>(second.View())[0] = 'y';
        QCOMPARE(static_cast<char *>(first.View())[0], 'y');
    }

    void failuresRaiseSharedMemoryError_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::newRow("no size") << uniqueName("zero") << 0;
        QTest::newRow("no name") << QString() << 256;
        // Longer than the 255 bytes Linux allows for a file name, so the system refuses it.
        QTest::newRow("name too long") << QString(300, QLatin1Char('n')) << 256;
    }
    void failuresRaiseSharedMemoryError()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        try {
            TSharedMemory block(name, size);
            QFAIL("no exception");
        } catch (const ESharedMemoryError &e) {
            QCOMPARE(e.message(), QStringLiteral("Shared Memory Create File Mapping Error."));
            QCOMPARE(QString::fromLatin1(e.className()), QStringLiteral("ESharedMemoryError"));
        }
        // Only the row with size 0 gets here: a failed creation must not leave a block behind
        // under its name. The empty and the overlong name have no block file to look for.
        if (!name.isEmpty() && name.size() < 255)
            QVERIFY(!existsInSystem(name));
    }
};

QTEST_GUILESS_MAIN(TestMemShare)
#include "tst_memshare.moc"
