// A player's TCP connection as the hall holds it: frames to send wait in an
// outbox and go out as the socket takes them, so that one connection that
// reads nothing never holds up the loop that runs every table. A connection
// whose outbox grows past kOutboxLimit is taken for dropped: its send fails,
// and the table treats it as any lost connection (its seat is held).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "net.h"
#include "peer.h"

namespace tolvane::hall {

// Peers with work left for a later pass that no event on their socket would
// wake the loop for: bytes that found their reader full (the socket is
// watched edge-triggered) or an outbox the socket has not taken yet.
struct Backlog {
    int peers = 0;
};

class OutboxPeer final : public server::Peer {
public:
    // About 500 frames of the longest kind: far more than a game sends a
    // player between two of its reads.
    static constexpr std::size_t kOutboxLimit = 64 * 1024;

    // `backlog`, when given, counts the peer while it has work left; it
    // must outlive the peer.
    explicit OutboxPeer(Connection connection, Backlog* backlog = nullptr)
        : connection_(std::move(connection)), backlog_(backlog) {}
    ~OutboxPeer() override { setBehind(false); }
    OutboxPeer(const OutboxPeer&) = delete;
    OutboxPeer& operator=(const OutboxPeer&) = delete;
    // Sends what waits in the outbox first, then reads as the server's own
    // socket peers do: at most what the reader has room for.
    bool receive(FrameReader& reader) override;
    // Queues the frame and sends what the socket takes now; never waits.
    bool send(const Message& m) override;
    // Bytes queued and not yet taken by the socket.
    std::size_t waiting() const { return outbox_.size() - sent_; }

private:
    // Writes what the socket takes without blocking; false once it failed.
    bool flush();
    void setBehind(bool behind);

    Connection connection_;
    std::vector<std::uint8_t> outbox_;
    std::size_t sent_ = 0;  // bytes at the front of outbox_ already written
    bool failed_ = false;
    Backlog* backlog_;
    bool full_ = false;    // the reader had no room at the last receive
    bool behind_ = false;  // counted in *backlog_
};

}  // namespace tolvane::hall
