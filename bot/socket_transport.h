// The bot's connection over TCP: a fresh socket for every attempt, whole
// frames out, whole frames in (bytes of a frame that has not fully arrived
// wait in the reader for the next pass). An end of file, a failed read or a
// failed send closes the socket at once and is told by closed().
#pragma once

#include <cstdint>
#include <string>

#include "net.h"
#include "transport.h"

namespace tolvane::bot {

class SocketTransport final : public Transport {
public:
    explicit SocketTransport(int connectTimeoutMs = 3000) : connectTimeoutMs_(connectTimeoutMs) {}

    bool connect(const HostEntry& host) override;
    void send(const Message& message) override;
    bool receive(Message& out) override;
    bool closed() const override { return closed_; }

    // The socket of the current connection, -1 when there is none; a
    // driver waiting on many sockets watches it.
    int fd() const { return connection_.fd(); }
    // Connections made so far: a new value means a new socket, also when the
    // system gave it the number of the one before.
    std::uint64_t connections() const { return connections_; }

    // Why the last connect() failed, naming the entry and where it came from.
    const std::string& lastFailure() const { return lastFailure_; }

    // Frames handed out by receive() so far.
    std::uint64_t framesReceived() const { return framesReceived_; }
    // Sleeps in the kernel up to `timeoutMs` (0: returns at once) or until
    // bytes arrive on the connection, if there is one. A bot takes every
    // whole frame in each pass, so what is left in the reader waits for
    // more bytes.
    void wait(int timeoutMs);

private:
    int connectTimeoutMs_;
    std::string lastFailure_;
    Connection connection_;
    FrameReader reader_;
    bool closed_ = false;
    std::uint64_t connections_ = 0;
    std::uint64_t framesReceived_ = 0;
};

}  // namespace tolvane::bot
