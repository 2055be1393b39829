// The bot's connection over TCP: a fresh socket for every attempt, whole
// frames out, whole frames in (bytes of a frame that has not fully arrived
// wait in the reader for the next pass). An end of file, a failed read or a
// failed send closes the socket at once and is told by closed().
#pragma once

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

    // Why the last connect() failed, naming the entry and where it came from.
    const std::string& lastFailure() const { return lastFailure_; }

private:
    int connectTimeoutMs_;
    std::string lastFailure_;
    Connection connection_;
    FrameReader reader_;
    bool closed_ = false;
};

}  // namespace tolvane::bot
