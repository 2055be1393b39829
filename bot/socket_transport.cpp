// TCP transport of the bot program.
#include "socket_transport.h"

namespace tolvane::bot {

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

bool SocketTransport::receive(Message& out) {
    if (reader_.next(out)) return true;
    if (closed_) return false;
    if (connection_.receive(reader_) == Connection::ReadResult::Closed) {
        closed_ = true;
        connection_.close();
    }
    return reader_.next(out);
}

}  // namespace tolvane::bot
