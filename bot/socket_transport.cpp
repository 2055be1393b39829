// TCP transport of the bot program.
#include "socket_transport.h"

namespace tolvane::bot {

bool SocketTransport::connect(const HostEntry& host) {
    connection_.close();
    reader_.clear();
    ConnectFailure failure = ConnectFailure::Failed;
    auto c = Connection::connectTo(host.address, host.port, connectTimeoutMs_, &failure);
    if (!c) {
        lastFailure_ = connectFailureText(failure, ServerAddress{host.address, host.port, host.origin});
        return false;
    }
    lastFailure_.clear();
    connection_ = std::move(*c);
    return true;
}

void SocketTransport::send(const Message& message) { connection_.send(message); }

bool SocketTransport::receive(Message& out) {
    if (reader_.next(out)) return true;
    connection_.receive(reader_);
    return reader_.next(out);
}

}  // namespace tolvane::bot
