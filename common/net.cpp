/*
 * Connection and Listener each hold one socket descriptor: close() releases it and sets it to -1,
 * and move assignment first closes its own descriptor, then takes the other's and leaves the
 * source at -1. connectTo resolves IPv4 addresses and tries each in turn with a non-blocking
 * connect bounded by a poll timeout. listenAt binds, listens and makes the listening socket
 * non-blocking. Connected and accepted sockets are both non-blocking with TCP_NODELAY, so receive
 * drains whatever is waiting into a FrameReader, while sendBytes waits for room until every byte
 * has gone.
 */
#include "net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace tolvane {

namespace {

// Reads the current flags and adds O_NONBLOCK, so flags already set are kept.
bool setNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// A poll cut short by a signal is started again with the whole timeout. Error or hangup counts as
// ready, so the caller finds the actual failure with its next call.
bool waitFor(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    int r;
    do {
        r = poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    return r > 0 && (p.revents & (events | POLLERR | POLLHUP));
}

}  // namespace

// The guard keeps self-assignment from closing the descriptor it would then take over.
Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void Connection::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::optional<Connection> Connection::connectTo(const std::string& host, std::uint16_t port, int timeoutMs,
                                                ConnectFailure* failure) {
    // UnknownHost stands only until the first address is tried. After that, the reason from the
    // last address tried is the one reported.
    ConnectFailure why = ConnectFailure::UnknownHost;
    const auto failed = [&] {
        if (failure != nullptr) *failure = why;
        return std::nullopt;
    };
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // The port goes to getaddrinfo as a decimal service string, for example 8080 as "8080".
    if (host.empty() || getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found)
        return failed();
    std::optional<Connection> result;
    // Stops at the first address that connects. Each attempt gets a fresh socket.
    for (addrinfo* a = found; a && !result; a = a->ai_next) {
        // A fresh socket for every attempt.
        why = ConnectFailure::Failed;
        Connection c(::socket(a->ai_family, a->ai_socktype, a->ai_protocol));
        if (!c.valid() || !setNonBlocking(c.fd())) continue;
        int r = ::connect(c.fd(), a->ai_addr, a->ai_addrlen);
        // errno is taken at once, before later calls can overwrite it.
        int err = r == 0 ? 0 : errno;
        // A non-blocking connect usually reports EINPROGRESS; writability then means it has
        // finished, and SO_ERROR holds its outcome.
        if (r != 0 && err == EINPROGRESS) {
            if (!waitFor(c.fd(), POLLOUT, timeoutMs)) {
                why = ConnectFailure::NoAnswer;
                continue;
            }
            socklen_t len = sizeof err;
            if (getsockopt(c.fd(), SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        }
        if (err != 0) {
            why = err == ECONNREFUSED ? ConnectFailure::Refused
                  : err == ETIMEDOUT  ? ConnectFailure::NoAnswer
                                      : ConnectFailure::Failed;
            continue;
        }
        int one = 1;
        // Turning off Nagle's delay sends small frames at once. Its result is not checked.
        setsockopt(c.fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        result = std::move(c);
    }
    // Freed on both the success and the failure path.
    freeaddrinfo(found);
    if (!result) return failed();
    return result;
}

Connection::ReadResult Connection::receive(FrameReader& reader) { return receive(reader, SIZE_MAX); }

// limit caps the bytes taken in this call. With a limit of 5000, the first recv reads up to 4096
// bytes and the next at most what is left, then Open is returned even if more is waiting. A recv
// of 0 means the peer closed.
Connection::ReadResult Connection::receive(FrameReader& reader, std::size_t limit) {
    if (fd_ < 0) return ReadResult::Closed;
    std::uint8_t buf[4096];
    while (limit > 0) {
        const ssize_t n = ::recv(fd_, buf, std::min(sizeof buf, limit), 0);
        if (n > 0) {
            reader.append(buf, static_cast<std::size_t>(n));
            limit -= static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0) return ReadResult::Closed;
        if (errno == EINTR) continue;
        // Nothing more to read for now, so the connection stays open.
        if (errno == EAGAIN || errno == EWOULDBLOCK) return ReadResult::Open;
        return ReadResult::Closed;
    }
    return ReadResult::Open;
}

bool Connection::sendBytes(const std::uint8_t* data, std::size_t count, int timeoutMs) {
    if (fd_ < 0) return false;
    std::size_t sent = 0;
    while (sent < count) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE.
        const ssize_t n = ::send(fd_, data + sent, count - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The peer is slow: wait for room rather than cut a frame in half.
            if (!waitFor(fd_, POLLOUT, timeoutMs)) return false;
            continue;
        }
        return false;
    }
    return true;
}

bool Connection::send(const Message& m, int timeoutMs) { return sendBytes(m.data(), m.size(), timeoutMs); }

Listener& Listener::operator=(Listener&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        // The port moves with the descriptor.
        port_ = other.port_;
        other.fd_ = -1;
    }
    return *this;
}

// Returns "address:port" for an IPv4 peer, and an empty string for a closed socket, any other
// family or any failure.
std::string Connection::peerAddress() const {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (fd_ < 0 || getpeername(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || addr.sin_family != AF_INET)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text) == nullptr) return {};
    return std::string(text) + ":" + std::to_string(ntohs(addr.sin_port));
}

void Listener::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::optional<Listener> Listener::listenOn(std::uint16_t port, int backlog, bool loopbackOnly) {
    return listenAt(loopbackOnly ? "127.0.0.1" : "0.0.0.0", port, backlog);
}

std::optional<Listener> Listener::listenAt(const std::string& address, std::uint16_t port, int backlog) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    // inet_pton returns 1 only for a valid dotted address. errno is set so that callers still get
    // a reason.
    if (inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
        errno = EINVAL;
        return std::nullopt;
    }
    Listener l;
    // The socket is closed on the way out; errno keeps the failed call's reason.
    const auto failed = [&l]() -> std::optional<Listener> {
        const int reason = errno;
        l.close();
        errno = reason;
        return std::nullopt;
    };
    l.fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (l.fd_ < 0) return std::nullopt;
    int one = 1;
    // Lets the port be bound again while earlier connections on it linger; the result is not
    // checked.
    setsockopt(l.fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(l.fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return failed();
    if (::listen(l.fd_, backlog) != 0) return failed();
    if (!setNonBlocking(l.fd_)) return failed();
    socklen_t len = sizeof addr;
    // Reads back the port that was actually bound, which matters when port 0 lets the system
    // choose one.
    if (getsockname(l.fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) l.port_ = ntohs(addr.sin_port);
    return l;
}

std::optional<Connection> Listener::accept() {
    if (fd_ < 0) return std::nullopt;
    for (;;) {
        // On the non-blocking listener, no pending connection gives EAGAIN, which ends in nullopt
        // below.
        const int fd = ::accept(fd_, nullptr, nullptr);
        if (fd >= 0) {
            Connection c(fd);
            if (!setNonBlocking(fd)) return std::nullopt;
            int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            return c;
        }
        // Only EINTR retries; every other error, EAGAIN included, gives nullopt.
        if (errno == EINTR) continue;
        return std::nullopt;
    }
}

}  // namespace tolvane
