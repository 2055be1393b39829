// The server's real outside world: its configuration file, a TCP listening
// socket on every local address, players over TCP connections, and the wait
// in the kernel between passes of the program's loop.
#pragma once

#include <poll.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "net.h"
#include "peer.h"
#include "server.h"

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
    // `events` counts what the peer did (bytes read, the end of the
    // connection seen, a frame sent); it must outlive the peer.
    SocketPeer(Connection connection, std::uint64_t& events) : connection_(std::move(connection)), events_(events) {}
    bool receive(FrameReader& reader) override;
    bool send(const Message& m) override;
    std::string address() const override { return address_; }
    int fd() const { return connection_.fd(); }

private:
    Connection connection_;
    std::uint64_t& events_;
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

    // Connections taken, bytes read, ends seen and frames sent so far, over
    // all the host's peers: a pass after which it is unchanged moved nothing
    // on the network.
    std::uint64_t events() const { return events_; }
    // Sleeps in the kernel up to `timeoutMs` (0: returns at once) until a
    // connection waits on the listening socket or bytes arrive on one the
    // server would read now: its players' and those in its queue. One whose
    // reader is full is not watched; the server reads it again once it has
    // taken frames from it (msUntilFramesAllowed() when its budget is spent).
    void wait(const Server& server, int timeoutMs);

private:
    ConfigOrigin source_;
    int listenError_ = 0;
    std::optional<Listener> listener_;
    std::uint64_t events_ = 0;
    std::vector<pollfd> watched_;  // kept between waits, to reuse its room
};

}  // namespace tolvane::server
