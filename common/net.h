// POSIX TCP for the server and the bot: a listening socket and non-blocking
// connections that read into a FrameReader and write whole frames. This is
// the only code that touches sockets; the game logic above it sees frames.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net_address.h"
#include "protocol.h"

namespace tolvane {

class Connection {
public:
    Connection() = default;
    explicit Connection(int fd) : fd_(fd) {}
    Connection(Connection&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { close(); }

    // Resolves `host` (a name or a dotted IPv4 address) and connects to the
    // first of its IPv4 addresses that takes the connection within the
    // time-out, then switches the socket to non-blocking mode. On failure,
    // `failure` (when given) says why, of the last address tried.
    static std::optional<Connection> connectTo(const std::string& host, std::uint16_t port, int timeoutMs,
                                               ConnectFailure* failure = nullptr);

    bool valid() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // "203.0.113.5:40312": the address and port of the other end; empty when
    // the system does not tell.
    std::string peerAddress() const;
    void close();

    enum class ReadResult { Open, Closed };
    // Reads every byte waiting now into `reader`, without blocking.
    ReadResult receive(FrameReader& reader);
    // As above, but moves at most `limit` bytes; the rest waits in the
    // kernel, which then stops the sender once its buffers are full.
    ReadResult receive(FrameReader& reader, std::size_t limit);
    // Writes the whole frame, waiting up to `timeoutMs` for room when the
    // socket buffer is full. False when the connection failed.
    bool send(const Message& m, int timeoutMs = 2000);
    bool sendBytes(const std::uint8_t* data, std::size_t count, int timeoutMs = 2000);

private:
    int fd_ = -1;
};

class Listener {
public:
    Listener() = default;
    Listener(Listener&& other) noexcept : fd_(other.fd_), port_(other.port_) { other.fd_ = -1; }
    Listener& operator=(Listener&& other) noexcept;
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    ~Listener() { close(); }

    // Binds to any address (or loopback only), listens, non-blocking. Port 0
    // takes a free port; port() tells which. On failure errno holds the reason.
    static std::optional<Listener> listenOn(std::uint16_t port, int backlog = 8, bool loopbackOnly = false);
    // The same on one dotted IPv4 address of this machine (0.0.0.0: any);
    // nothing when `address` is not one.
    static std::optional<Listener> listenAt(const std::string& address, std::uint16_t port, int backlog = 8);
    // A waiting connection, non-blocking, or nothing.
    std::optional<Connection> accept();
    std::uint16_t port() const { return port_; }
    int fd() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void close();

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace tolvane
