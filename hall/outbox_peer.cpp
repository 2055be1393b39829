/*
 * Keeps a connection's outgoing bytes in an outbox that is written without blocking: send appends
 * a frame and then flushes, receive flushes and then reads, and both then recount the peer in the
 * shared Backlog that caps the loop's sleep.
 */
#include "outbox_peer.h"

#include <sys/socket.h>

#include <cerrno>

namespace tolvane::hall {

// Stops once the outbox is drained, when the socket would block, or on any other result, which
// sets failed_; a drained outbox is cleared and sent_ reset.
bool OutboxPeer::flush() {
    while (!failed_ && sent_ < outbox_.size()) {
        const ssize_t n =
            ::send(connection_.fd(), outbox_.data() + sent_, outbox_.size() - sent_, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent_ += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            failed_ = true;
        }
    }
    if (sent_ == outbox_.size()) {
        outbox_.clear();
        sent_ = 0;
    }
    return !failed_;
}

void OutboxPeer::setBehind(bool behind) {
    if (behind == behind_ || !backlog_) return;
    behind_ = behind;
    backlog_->peers += behind ? 1 : -1;
}

bool OutboxPeer::receive(FrameReader& reader) {
    const bool flushed = flush();
    const std::size_t room = server::readRoom(reader);
    full_ = room == 0;
    setBehind(!failed_ && (full_ || waiting() > 0));
    if (!flushed) return false;
    if (full_) return true;
    return connection_.receive(reader, room) == Connection::ReadResult::Open;
}

bool OutboxPeer::send(const Message& m) {
    if (failed_) return false;
    outbox_.insert(outbox_.end(), m.bytes.begin(), m.bytes.begin() + static_cast<std::ptrdiff_t>(m.size()));
    const bool flushed = flush();
    // If more than kOutboxLimit bytes are still waiting, the peer is marked failed, so this send
    // and every later one returns false.
    if (flushed && waiting() > kOutboxLimit) failed_ = true;
    setBehind(!failed_ && (full_ || waiting() > 0));
    return !failed_;
}

}  // namespace tolvane::hall
