// What a connection waiting in the queue may do before its seat: quit, keep
// alive, leave frames for its seat, or watch the game. A watcher is sent the
// game as every player sees it and then every broadcast, never a frame meant
// for one player, and what it sends is refused. Nobody watching costs the
// table one comparison per broadcast.
#include <utility>

#include "frames.h"
#include "server.h"

namespace tolvane::server {

void Server::readQueued(std::size_t k) {
    Queued& q = queue[k];
    if (q.leaving) return;
    if (!q.connection->receive(q.reader)) {
        q.leaving = QueueExit::ConnectionLost;
        return;
    }
    Message m;
    // What waits for the seat is bounded as a seat's bytes are: beyond it
    // the rest stays unread, and the peer's sends wait.
    while (!q.leaving && q.held.buffered() < kReadBufferBytes) {
        bool flooded = false;
        const Taken taken = takeFrame(q.reader, q.budget, m, flooded);
        if (flooded) q.leaving = QueueExit::Flooded;
        if (taken == Taken::Nothing) break;
        reportQueuedRefusal(k, m.type(), taken == Taken::TooShort ? Refusal::PayloadTooShort : handleQueuedFrame(k, m));
    }
}

Refusal Server::handleQueuedFrame(std::size_t k, const Message& m) {
    Queued& q = queue[k];
    switch (m.type()) {
        case MsgQuit:
            q.leaving = QueueExit::Quit;
            return Refusal::None;
        case MsgKeepAlive:
            return Refusal::None;
        case MsgWatch:
            return startWatching(k);
        case MsgRejoin:
            return rejoinFromQueue(k, m);
        default:
            if (q.watching) return Refusal::WatcherCannotAct;
            // A name or a ready flag: the seat reads it when it is given.
            q.held.append(m.data(), m.size());
            return Refusal::None;
    }
}

Refusal Server::startWatching(std::size_t k) {
    Queued& q = queue[k];
    if (q.watching) return Refusal::None;  // already does
    if (!inGame()) return Refusal::UnexpectedMessage;
    if (watchers_ >= static_cast<int>(limits.watchers)) return Refusal::WatchersFull;
    q.watching = true;
    ++watchers_;
    dirty_ = true;
    if (observer_) observer_->watchStarted(static_cast<int>(k) + 1, watchers_);
    for (const Message& m : currentGameFrames()) {
        if (!q.connection->send(m)) {
            q.leaving = QueueExit::ConnectionLost;
            break;
        }
    }
    return Refusal::None;
}

std::vector<Message> Server::currentGameFrames() const {
    std::vector<Message> frames;
    frames.push_back(FrameBuilder(MsgRules).record(rules));
    frames.push_back(makeMessage(MsgGameStart));
    for (int i = 0; i < count; ++i)
        frames.push_back(playerInfoFrame(count, i, slots[static_cast<std::size_t>(i)].record));
    frames.push_back(FrameBuilder(MsgTurnStart).byte(static_cast<std::uint8_t>(current)));
    // The auction as the players saw it: opened with its lot, then the bids.
    // Bail offers and conspiracies are told only to their parties.
    const AuctionRecord& auction = deals.auction;
    if (auction.auctioneer >= 0 && auction.auctioneer < count) {
        AuctionRecord opened;
        opened.auctioneer = auction.auctioneer;
        const auto a = static_cast<std::size_t>(auction.auctioneer);
        opened.offers[a] = auction.offers[a];
        frames.push_back(FrameBuilder(MsgAuctionOpen).record(opened));
        if (!(opened == auction)) frames.push_back(FrameBuilder(MsgAuctionBid).record(auction));
    }
    return frames;
}

void Server::sendToWatchers(const Message& m) {
    if (inLobby()) return;
    for (Queued& q : queue) {
        // A watcher whose send failed leaves; the players never notice.
        if (q.watching && !q.leaving && !q.connection->send(m)) q.leaving = QueueExit::ConnectionLost;
    }
}

bool Server::dropLeavers() {
    bool dropped = false;
    int place = 0;
    for (auto it = queue.begin(); it != queue.end(); ++place) {
        if (!it->leaving) {
            ++it;
            continue;
        }
        if (it->watching) --watchers_;
        // One that took its seat back was told of as rejoined.
        if (observer_ && *it->leaving != QueueExit::Rejoined)
            observer_->leftQueue(place + 1, it->watching, *it->leaving);
        it = queue.erase(it);
        dropped = true;
    }
    dirty_ |= dropped;
    return dropped;
}

void Server::reportQueuedRefusal(std::size_t k, std::uint8_t msgType, Refusal why) {
    if (observer_ && why != Refusal::None) observer_->queuedRequestRefused(static_cast<int>(k) + 1, msgType, why);
}

}  // namespace tolvane::server
