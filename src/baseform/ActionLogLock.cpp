#include "ActionLogLock.h"

#include <QDeadlineTimer>
#include <QSaveFile>
#include <QThread>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Waits for the lock with growing pauses until the deadline. `attempt`
// returns 1 when it got the lock, 0 when another program holds it, -1 when
// the file system has no such locks (then the caller goes on without).
template<class Attempt>
bool waitForLock(const QDeadlineTimer &deadline, Attempt attempt)
{
    for (int pause = 1;; pause = qMin(pause * 2, 8)) {
        const int got = attempt();
        if (got != 0)
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(pause);
    }
}

} // namespace

#ifndef _WIN32

namespace {

int tryFlock(int fd, int operation)
{
    if (::flock(fd, operation | LOCK_NB) == 0)
        return 1;
    return errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

// The descriptor of the file now at `path`, locked; -1 on failure. A trim
// may replace the file while this one waits for it: then the lock is on a
// file that is no longer the log, and the log is opened again.
int openLocked(const QByteArray &path, int flags, int operation)
{
    const QDeadlineTimer deadline(LockedActionLog::LockWaitMs);
    for (;;) {
        const int fd = ::open(path.constData(), flags | O_CLOEXEC, 0666);
        if (fd < 0)
            return -1;
        if (!waitForLock(deadline, [&] { return tryFlock(fd, operation); })) {
            ::close(fd);
            return -1;
        }
        struct stat opened, named;
        if (::fstat(fd, &opened) == 0 && ::stat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev
            && opened.st_ino == named.st_ino)
            return fd;
        ::close(fd);
        if (deadline.hasExpired())
            return -1;
    }
}

} // namespace

LockedActionLog::LockedActionLog(const QString &path, Mode mode) : m_path(path), m_mode(mode)
{
    const bool append = mode == Append;
    m_fd = openLocked(QFile::encodeName(path), append ? O_WRONLY | O_APPEND | O_CREAT : O_RDONLY,
                      append ? LOCK_SH : LOCK_EX);
    if (m_fd >= 0
        && !m_file.open(m_fd, append ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::ReadOnly,
                        QFileDevice::DontCloseHandle)) {
        ::close(m_fd);
        m_fd = -1;
    }
}

LockedActionLog::~LockedActionLog()
{
    m_file.close();
    if (m_fd >= 0)
        ::close(m_fd);  // releases the lock
}

bool LockedActionLog::append(const QByteArray &line)
{
    // One write: the kernel places it at the end of the file as a whole, so
    // the lines of programs appending at once never tear.
    return m_mode == Append && m_fd >= 0 && ::write(m_fd, line.constData(), size_t(line.size())) == line.size();
}

bool LockedActionLog::replace(const QByteArray &contents)
{
    if (m_mode != Trim || m_fd < 0)
        return false;
    // Written aside and renamed over the log, so a failure leaves it whole;
    // a folder that refuses the new file gets the log rewritten in place.
    QSaveFile out(m_path);
    out.setDirectWriteFallback(true);
    if (out.open(QIODevice::WriteOnly) && out.write(contents) == contents.size())
        return out.commit();
    out.cancelWriting();
    return false;
}

#else

namespace {

// The lock byte: far beyond the end of any log, so the lock never keeps a
// program from reading or writing the log's lines.
constexpr DWORD LockByteHigh = 0x7FFFFFFF;

OVERLAPPED lockByte()
{
    OVERLAPPED at{};
    at.Offset = 0;
    at.OffsetHigh = LockByteHigh;
    return at;
}

HANDLE handleOf(const QFile &file)
{
    return HANDLE(_get_osfhandle(file.handle()));
}

} // namespace

LockedActionLog::LockedActionLog(const QString &path, Mode mode) : m_path(path), m_mode(mode)
{
    m_file.setFileName(path);
    if (mode == Trim && !m_file.exists())
        return;
    if (!m_file.open(mode == Append ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::ReadWrite))
        return;
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (mode == Trim ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    const bool locked = waitForLock(QDeadlineTimer(LockWaitMs), [&] {
        OVERLAPPED at = lockByte();
        if (LockFileEx(handleOf(m_file), flags, 0, 1, 0, &at))
            return 1;
        return GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING ? 0 : -1;
    });
    if (!locked)
        m_file.close();
}

LockedActionLog::~LockedActionLog()
{
    if (m_file.isOpen()) {
        OVERLAPPED at = lockByte();
        UnlockFileEx(handleOf(m_file), 0, 1, 0, &at);
        m_file.close();
    }
}

bool LockedActionLog::append(const QByteArray &line)
{
    return m_mode == Append && m_file.isOpen() && m_file.write(line) == line.size() && m_file.flush();
}

bool LockedActionLog::replace(const QByteArray &contents)
{
    // In place: the log stays open (and locked) by this program meanwhile,
    // which a rename over it would not allow.
    return m_mode == Trim && m_file.isOpen() && m_file.seek(0) && m_file.write(contents) == contents.size()
           && m_file.flush() && m_file.resize(contents.size());
}

#endif
