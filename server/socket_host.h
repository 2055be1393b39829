// The server's real outside world: its configuration file, a TCP listening
// socket on every local address, and players over TCP connections.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "net.h"
#include "peer.h"

namespace tolvane::server {

// Where the configuration comes from: a file (none: the built-in defaults)
// and a port that overrides the file's.
struct ConfigOrigin {
    std::optional<std::filesystem::path> file;
    std::optional<std::uint16_t> port;
    // The dotted IPv4 address to listen on; none: every address.
    std::optional<std::string> address;
};

// The defaults, overridden by the source's file and then by its port. A
// file that cannot be opened leaves the report's `opened` false.
ConfigReport readConfig(const ConfigOrigin& source, GameConfig& config);

class SocketPeer final : public Peer {
public:
    explicit SocketPeer(Connection connection) : connection_(std::move(connection)) {}
    bool receive(FrameReader& reader) override;
    bool send(const Message& m) override;
    std::string address() const override { return address_; }

private:
    Connection connection_;
    std::string address_ = connection_.peerAddress();
    bool failed_ = false;  // once a send failed, every later one fails at once
};

// Reports nothing itself: the server keeps the configuration's problems and
// whether it listens, and the program shows them.
class SocketHost final : public ServerHost {
public:
    explicit SocketHost(ConfigOrigin source = {}) : source_(std::move(source)) {}

    ConfigReport readConfig(GameConfig& config) override;
    bool listen(std::uint16_t port) override;
    std::unique_ptr<Peer> accept() override;
    // The system's errno of the last listen that failed, or 0.
    int listenError() const { return listenError_; }

private:
    ConfigOrigin source_;
    int listenError_ = 0;
    std::optional<Listener> listener_;
};

}  // namespace tolvane::server
