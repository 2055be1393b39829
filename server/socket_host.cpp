// The server's TCP side: peers over non-blocking connections, the listening
// socket, and the configuration file with the port given on the command line.
#include "socket_host.h"

#include <cerrno>

namespace tolvane::server {

namespace {

// A player that does not read its socket holds the server up this long at most.
constexpr int kSendTimeoutMs = 500;

}  // namespace

ConfigReport readConfig(const ConfigOrigin& source, GameConfig& config) {
    ConfigReport report;
    if (source.file) report = loadConfig(config, *source.file);
    if (source.port) config.port = *source.port;
    return report;
}

bool SocketPeer::receive(FrameReader& reader) {
    // What a connection may have waiting in the server is bounded: beyond it
    // the bytes stay in the kernel, whose full buffers stop the sender.
    const std::size_t room = readRoom(reader);
    if (room == 0) return true;
    const std::size_t before = reader.buffered();
    const bool open = connection_.receive(reader, room) == Connection::ReadResult::Open;
    if (!open || reader.buffered() != before) ++events_;
    return open;
}

bool SocketPeer::send(const Message& m) {
    if (failed_) return false;
    ++events_;
    if (!connection_.send(m, kSendTimeoutMs)) failed_ = true;
    return !failed_;
}

ConfigReport SocketHost::readConfig(GameConfig& config) { return server::readConfig(source_, config); }

bool SocketHost::listen(std::uint16_t port) {
    listener_ = source_.address ? Listener::listenAt(*source_.address, port, 8) : Listener::listenOn(port, 8, false);
    listenError_ = listener_ ? 0 : errno;
    return listener_.has_value();
}

std::unique_ptr<Peer> SocketHost::accept() {
    if (!listener_) return nullptr;
    std::optional<Connection> c = listener_->accept();
    if (!c) return nullptr;
    ++events_;
    return std::make_unique<SocketPeer>(std::move(*c), events_);
}

void SocketHost::wait(const Server& server, int timeoutMs) {
    if (timeoutMs <= 0) return;
    watched_.clear();
    if (listener_) watched_.push_back(pollfd{listener_->fd(), POLLIN, 0});
    const auto watch = [&](const Peer* connection, const FrameReader& reader) {
        const auto* peer = dynamic_cast<const SocketPeer*>(connection);
        if (peer && peer->fd() >= 0 && readRoom(reader) > 0) watched_.push_back(pollfd{peer->fd(), POLLIN, 0});
    };
    for (int i = 0; i < server.count; ++i) {
        const PlayerSlot& s = server.slots[static_cast<std::size_t>(i)];
        watch(s.connection.get(), s.reader);
    }
    for (const Server::Queued& q : server.queue) watch(q.connection.get(), q.reader);
    // A stop signal ends the wait early (EINTR), as does anything watched.
    ::poll(watched_.data(), watched_.size(), timeoutMs);
}

}  // namespace tolvane::server
