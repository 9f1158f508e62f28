#include "data/sql/AnswerWatch.h"

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#ifdef Q_OS_LINUX
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

struct AnswerWatch::Entry {
    int socket = -1;  // libpq's descriptor, as the waiting thread polls it
    int own = -1;     // ours, on the same socket: it cannot be reused under us
    long thread = 0;
    int deadlineMs = 0;
    std::atomic<bool> fired{false};
};

#ifdef Q_OS_LINUX

namespace {

// Whether `thread` of this process is blocked in poll (or ppoll) on
// `socket`, as libpq waits for the server.
bool waitsOn(long thread, int socket)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%ld/syscall", thread);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[256];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return false;
    text[n] = '\0';
    // "<number> <arg0> <arg1> ..." while blocked in a system call.
    char *end = nullptr;
    const long number = std::strtol(text, &end, 10);
    bool polling = false;
#ifdef SYS_poll
    polling = polling || number == SYS_poll;
#endif
#ifdef SYS_ppoll
    polling = polling || number == SYS_ppoll;
#endif
    if (!polling || end == text)
        return false;
    const unsigned long long fds = std::strtoull(end, &end, 16);
    const unsigned long long count = std::strtoull(end, &end, 16);
    if (fds == 0 || count == 0 || count > 4)
        return false;
    // Read without trusting the address: the thread may have moved on.
    pollfd polled[4];
    iovec local{polled, sizeof(pollfd) * count};
    iovec remote{reinterpret_cast<void *>(fds), sizeof(pollfd) * count};
    if (::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0) != ssize_t(local.iov_len))
        return false;
    return std::any_of(polled, polled + count, [socket](const pollfd &p) { return p.fd == socket; });
}

// Milliseconds since anything went over the socket either way; -1 when
// it is not a TCP socket.
qint64 silence(int socket)
{
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0)
        return -1;
    return std::min<qint64>(info.tcpi_last_data_sent, info.tcpi_last_data_recv);
}

class Watcher {
public:
    static Watcher &instance()
    {
        // Never destroyed: a link may close after static destruction began.
        static Watcher *watcher = new Watcher;
        return *watcher;
    }

    void add(std::shared_ptr<AnswerWatch::Entry> entry)
    {
        std::lock_guard lock(m_mutex);
        m_entries.push_back(std::move(entry));
        if (!m_started) {
            m_started = true;
            std::thread([this] { run(); }).detach();
        }
        m_wake.notify_one();
    }

    void remove(const std::shared_ptr<AnswerWatch::Entry> &entry)
    {
        std::lock_guard lock(m_mutex);  // not while a look at it runs
        std::erase(m_entries, entry);
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return !m_entries.empty(); });
            int interval = 100;
            for (const std::shared_ptr<AnswerWatch::Entry> &e : m_entries) {
                interval = std::min(interval, std::max(10, e->deadlineMs / 10));
                if (e->fired || !waitsOn(e->thread, e->socket))
                    continue;
                if (silence(e->own) >= e->deadlineMs) {
                    ::shutdown(e->own, SHUT_RDWR);
                    e->fired = true;
                }
            }
            m_wake.wait_for(lock, std::chrono::milliseconds(interval));
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::shared_ptr<AnswerWatch::Entry>> m_entries;
    bool m_started = false;
};

} // namespace

AnswerWatch::AnswerWatch(int socket, int deadlineMs)
{
    if (socket < 0 || deadlineMs <= 0)
        return;
    const int own = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return;
    if (silence(own) < 0) {  // not TCP: a local socket has no such hang
        ::close(own);
        return;
    }
    m_entry = std::make_shared<Entry>();
    m_entry->socket = socket;
    m_entry->own = own;
    m_entry->thread = long(::gettid());
    m_entry->deadlineMs = deadlineMs;
    Watcher::instance().add(m_entry);
}

AnswerWatch::~AnswerWatch()
{
    if (!m_entry)
        return;
    Watcher::instance().remove(m_entry);
    ::close(m_entry->own);
}

#else

AnswerWatch::AnswerWatch(int, int) {}
AnswerWatch::~AnswerWatch() = default;

#endif

bool AnswerWatch::fired() const
{
    return m_entry && m_entry->fired;
}
