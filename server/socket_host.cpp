// The server's TCP side: peers over non-blocking connections, the listening
// socket, and config.cfg problems reported on standard error.
#include "socket_host.h"

#include <iostream>

namespace tolvane::server {

namespace {

// A player that does not read its socket holds the server up this long at most.
constexpr int kSendTimeoutMs = 500;

}  // namespace

bool SocketPeer::receive(FrameReader& reader) { return connection_.receive(reader) == Connection::ReadResult::Open; }

bool SocketPeer::send(const Message& m) {
    if (failed_) return false;
    if (!connection_.send(m, kSendTimeoutMs)) failed_ = true;
    return !failed_;
}

ConfigReport SocketHost::readConfig(GameConfig& config) {
    ConfigReport report = loadConfig(config);
    for (const std::string& problem : report.problems) std::cerr << problem << "\n";
    return report;
}

bool SocketHost::listen(std::uint16_t port) {
    listener_ = Listener::listenOn(port, 8, false);
    if (!listener_) std::cerr << "cannot listen on port " << port << "\n";
    return listener_.has_value();
}

std::unique_ptr<Peer> SocketHost::accept() {
    if (!listener_) return nullptr;
    std::optional<Connection> c = listener_->accept();
    if (!c) return nullptr;
    return std::make_unique<SocketPeer>(std::move(*c));
}

}  // namespace tolvane::server
