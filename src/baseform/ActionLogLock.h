// The lock the family's programs take on "Action.Log", so that a trim never
// loses a line another program appends at the same moment: appends share
// the lock, a trim holds it alone. POSIX: flock() on the log itself; a trim
// replaces the file by renaming the trimmed copy over it while it holds the
// lock, and a writer that was waiting on the replaced file opens the log
// again. Windows: LockFileEx on one byte far beyond the end of any log (the
// data stays readable), the trim rewrites the file in place.
// A lock that the file system does not offer is not waited for.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

class LockedActionLog {
public:
    enum Mode {
        Append,  // shared; the file is created when missing
        Trim,    // exclusive; a missing file is not created
    };
    // The longest wait for another program's lock before giving up.
    static constexpr int LockWaitMs = 2000;

    // Opens the log and takes the lock; isOpen() tells whether both worked.
    LockedActionLog(const QString &path, Mode mode);
    ~LockedActionLog();  // releases the lock and closes the file
    LockedActionLog(const LockedActionLog &) = delete;
    LockedActionLog &operator=(const LockedActionLog &) = delete;

    bool isOpen() const { return m_file.isOpen(); }
    // Append: positioned for appending. Trim: open for reading.
    QFile &file() { return m_file; }

    // Append: writes one line as a single append. False on failure.
    bool append(const QByteArray &line);
    // Trim: replaces the whole log with `contents` before the lock is
    // released. A failure leaves the log as it was (POSIX). False on failure.
    bool replace(const QByteArray &contents);

private:
    QString m_path;
    Mode m_mode;
    QFile m_file;
    int m_fd = -1;  // POSIX: the descriptor holding the lock
};
