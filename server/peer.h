// The server's seam to the outside world. The game logic sees players only as
// peers that deliver bytes and take frames, and the network only as a host
// that reads the configuration, listens and hands over new peers. The real
// host speaks TCP; tests and simulations plug in their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "protocol.h"
#include "rules.h"

namespace tolvane::server {

// The most bytes of a connection the server holds before it has handled them:
// a few dozen frames. A peer moves no more than this into its reader.
inline constexpr std::size_t kReadBufferBytes = 4096;
// How many more bytes a peer may move into `reader` now.
inline std::size_t readRoom(const FrameReader& reader) {
    return reader.buffered() >= kReadBufferBytes ? 0 : kReadBufferBytes - reader.buffered();
}

class Peer {
public:
    virtual ~Peer() = default;
    // Moves the bytes that have arrived into `reader`, until it holds
    // kReadBufferBytes (a peer that trusts its sender, as in-memory ones do,
    // may move them all). False once the peer has closed the connection or
    // it failed; bytes that came before still count.
    virtual bool receive(FrameReader& reader) = 0;
    // Writes one whole frame. False when the connection failed.
    virtual bool send(const Message& m) = 0;
    // Where the peer is, for the operators' log ("203.0.113.5:40312"); empty
    // for peers that are not on a network.
    virtual std::string address() const { return {}; }
};

class ServerHost {
public:
    virtual ~ServerHost() = default;
    // Overrides the defaults in `config` from the configuration file.
    virtual ConfigReport readConfig(GameConfig& config) = 0;
    // Opens the listening socket on every local address; false when it failed.
    virtual bool listen(std::uint16_t port) = 0;
    // The next waiting connection, or nothing; never waits.
    virtual std::unique_ptr<Peer> accept() = 0;
};

}  // namespace tolvane::server
