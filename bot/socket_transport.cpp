// TCP transport of the bot program.
#include "socket_transport.h"

#include <poll.h>

namespace tolvane::bot {

// Drops the old socket and any buffered bytes before dialing, and clears closed_ so send and
// receive work again on the new connection.
bool SocketTransport::connect(const HostEntry& host) {
    connection_.close();
    reader_.clear();
    closed_ = false;
    ConnectFailure failure = ConnectFailure::Failed;
    auto c = Connection::connectTo(host.address, host.port, connectTimeoutMs_, &failure);
    if (!c) {
        lastFailure_ = connectFailureText(failure, ServerAddress{host.address, host.port, host.origin});
        return false;
    }
    lastFailure_.clear();
    connection_ = std::move(*c);
    // Counted only on success, so connections() changes exactly when a new socket is in place.
    ++connections_;
    return true;
}

void SocketTransport::send(const Message& message) {
    if (closed_) return;
    if (!connection_.send(message)) {
        closed_ = true;
        connection_.close();
    }
}

// Frames already buffered are handed out first, even after a close; only when none is whole does
// it read the socket once.
bool SocketTransport::receive(Message& out) {
    if (!reader_.next(out)) {
        if (closed_) return false;
        if (connection_.receive(reader_) == Connection::ReadResult::Closed) {
            closed_ = true;
            connection_.close();
        }
        // Runs after a close too, so a frame completed by the last bytes read is still delivered.
        if (!reader_.next(out)) return false;
    }
    ++framesReceived_;
    return true;
}

void SocketTransport::wait(int timeoutMs) {
    // A timeout of zero or less returns without polling.
    if (timeoutMs <= 0) return;
    // Without a connection (fd -1) poll only sleeps; a stop signal ends
    // either early.
    pollfd watched{connection_.fd(), POLLIN, 0};
    ::poll(&watched, 1, timeoutMs);
}

}  // namespace tolvane::bot
