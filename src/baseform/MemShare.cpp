#include "MemShare.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace {
const QString CreateError = QStringLiteral("Shared Memory Create File Mapping Error.");
const QString MapError = QStringLiteral("File Mapping Map View Error");
const QString UnmapError = QStringLiteral("TFilemapping Unmapviewoffile error");
const QString CloseError = QStringLiteral("TFileMapping close handle error");
} // namespace

QByteArray TSharedMemory::posixName(const QString &name)
{
    QByteArray escaped = name.toUtf8();
    escaped.replace("%", "%25").replace("/", "%2F");
    return '/' + escaped;
}

#ifdef _WIN32

QString TSharedMemory::sessionName(const QString &name)
{
    return name;
}

TSharedMemory::TSharedMemory(const QString &name, int size) : m_size(size)
{
    const QByteArray ansi = name.toLocal8Bit();
    m_mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, DWORD(size), ansi.constData());
    if (!m_mapping)
        throw ESharedMemoryError(CreateError);
    m_created = GetLastError() != ERROR_ALREADY_EXISTS;
    m_view = MapViewOfFile(m_mapping, FILE_MAP_WRITE, 0, 0, 0);
    if (!m_view) {
        release(false);
        throw ESharedMemoryError(MapError);
    }
    MEMORY_BASIC_INFORMATION info;
    m_mapped = VirtualQuery(m_view, &info, sizeof info) ? qint64(info.RegionSize) : size;
}

void TSharedMemory::release(bool report)
{
    if (m_view) {
        const bool ok = UnmapViewOfFile(m_view);
        m_view = nullptr;
        if (!ok && report)
            throw ESharedMemoryError(UnmapError);
    }
    if (m_mapping) {
        const bool ok = CloseHandle(m_mapping);
        m_mapping = nullptr;
        if (!ok && report)
            throw ESharedMemoryError(CloseError);
    }
}

#else

QString TSharedMemory::sessionName(const QString &name)
{
    QString scoped = name + QLatin1Char('.') + QString::number(::getuid());
    const QString display = qEnvironmentVariable("DISPLAY");
    if (!display.isEmpty())
        scoped += QLatin1Char('.') + display;
    return scoped;
}

// Every holder keeps a shared flock on the object; the one that can turn
// it into an exclusive lock on release is the last and unlinks the name,
// so the block lives exactly as long as some process holds it.
TSharedMemory::TSharedMemory(const QString &name, int size) : m_size(size), m_posixName(posixName(sessionName(name)))
{
    if (size <= 0 || name.isEmpty())
        throw ESharedMemoryError(CreateError);
    for (int attempt = 0; attempt < 100 && m_mapping < 0; ++attempt) {
        int fd = shm_open(m_posixName.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        bool created = fd >= 0;
        if (!created && errno == EEXIST)
            fd = shm_open(m_posixName.constData(), O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == ENOENT)  // the last holder unlinked it just now
                continue;
            throw ESharedMemoryError(CreateError);
        }
        if (flock(fd, LOCK_SH) != 0) {
            ::close(fd);
            throw ESharedMemoryError(CreateError);
        }
        // Still the object behind the name? (not unlinked while we locked)
        struct stat mine, named;
        const int again = shm_open(m_posixName.constData(), O_RDWR | O_CLOEXEC, 0600);
        const bool same = again >= 0 && fstat(fd, &mine) == 0 && fstat(again, &named) == 0 &&
                          mine.st_ino == named.st_ino && mine.st_dev == named.st_dev;
        if (again >= 0)
            ::close(again);
        if (!same) {
            ::close(fd);
            continue;
        }
        // A new block gets its size; one that exists keeps its size and contents
        // (a block of size 0 is one whose creator has not sized it yet).
        if ((created || mine.st_size == 0) && ftruncate(fd, size) != 0) {
            ::close(fd);
            throw ESharedMemoryError(CreateError);
        }
        m_mapping = fd;
        m_created = created;
        m_mapped = created || mine.st_size == 0 ? size : qint64(mine.st_size);
    }
    if (m_mapping < 0)
        throw ESharedMemoryError(CreateError);
    void *view = mmap(nullptr, size_t(m_mapped), PROT_READ | PROT_WRITE, MAP_SHARED, m_mapping, 0);
    if (view == MAP_FAILED) {
        release(false);
        throw ESharedMemoryError(MapError);
    }
    m_view = view;
}

void TSharedMemory::release(bool report)
{
    if (m_view) {
        const bool ok = munmap(m_view, size_t(m_mapped)) == 0;
        m_view = nullptr;
        if (!ok && report)
            throw ESharedMemoryError(UnmapError);
    }
    if (m_mapping >= 0) {
        if (flock(m_mapping, LOCK_EX | LOCK_NB) == 0)
            shm_unlink(m_posixName.constData());
        const bool ok = ::close(m_mapping) == 0;
        m_mapping = -1;
        if (!ok && report)
            throw ESharedMemoryError(CloseError);
    }
}

#endif

TSharedMemory::~TSharedMemory()
{
    try {
        release(false);
    } catch (...) {
    }
}

void TSharedMemory::close()
{
    release(true);
}
