// Gives up a PostgreSQL link whose server stopped answering. A server that
// hangs (stopped, not dead) keeps its TCP connection up: on loopback neither
// keepalives nor tcp_user_timeout fire, and a statement would wait for ever.
//
// One watch thread of the process looks at every watched link a few times a
// second: when the thread that uses the link is waiting inside libpq for
// this socket (blocked in poll on it) and nothing went over the socket either
// way for the deadline, the server owes an answer it does not give; the
// socket is shut down, so libpq's wait ends as a lost connection (the
// statement fails as when the server died, and the caller fails over). A
// long statement whose rows keep coming is never cut; one the server works
// on silently for longer than the deadline is.
//
// Linux only (the thread's wait is read from /proc, the traffic from
// TCP_INFO); elsewhere, and for a link that is not TCP, nothing is watched.
// A watch is made and destroyed on the thread that uses the link.
#pragma once

#include <atomic>
#include <memory>

class AnswerWatch {
public:
    // Watches libpq's socket `socket` from now on; `deadlineMs` > 0.
    AnswerWatch(int socket, int deadlineMs);
    // Stops watching; before the connection closes its socket.
    ~AnswerWatch();
    AnswerWatch(const AnswerWatch &) = delete;
    AnswerWatch &operator=(const AnswerWatch &) = delete;

    // The socket was shut down for want of an answer.
    bool fired() const;

    struct Entry;

private:
    std::shared_ptr<Entry> m_entry;
};
