// The server's real outside world: config.cfg from the working folder, a TCP
// listening socket on every local address, and players over TCP connections.
#pragma once

#include <memory>
#include <optional>

#include "net.h"
#include "peer.h"

namespace tolvane::server {

class SocketPeer final : public Peer {
public:
    explicit SocketPeer(Connection connection) : connection_(std::move(connection)) {}
    bool receive(FrameReader& reader) override;
    bool send(const Message& m) override;

private:
    Connection connection_;
    bool failed_ = false;  // once a send failed, every later one fails at once
};

class SocketHost final : public ServerHost {
public:
    ConfigReport readConfig(GameConfig& config) override;
    bool listen(std::uint16_t port) override;
    std::unique_ptr<Peer> accept() override;

private:
    std::optional<Listener> listener_;
};

}  // namespace tolvane::server
