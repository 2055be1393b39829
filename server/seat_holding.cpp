// Seats held for players whose connection dropped during a game: the seat
// waits limits.rejoinSeconds with no connection, its turns pass and its deals
// end as if refused, and a new connection that presents the seat's rejoin
// token takes it back with the whole game as it stands.
#include <algorithm>

#include "frames.h"
#include "server.h"

namespace tolvane::server {

namespace {

Message seatHeldFrame(int i, std::uint16_t seconds) {
    return FrameBuilder(MsgSeatHeld)
        .byte(static_cast<std::uint8_t>(i))
        .byte(static_cast<std::uint8_t>(seconds & 0xFF))
        .byte(static_cast<std::uint8_t>(seconds >> 8))
        .message();
}

}  // namespace

void Server::issueToken(int i) {
    PlayerSlot& s = slots[static_cast<std::size_t>(i)];
    s.rejoinToken = tokens_->draw();
    FrameBuilder frame(MsgRejoinToken);
    for (std::uint8_t b : s.rejoinToken) frame.byte(b);
    send(i, frame);
}

bool Server::mayHold(int i) const {
    const PlayerSlot& s = slots[static_cast<std::size_t>(i)];
    // A connection dropped for flooding is not given its seat back, even if
    // it then closed.
    const bool flooded = limits.floodSeconds > 0 && s.budget.floodedSeconds >= limits.floodSeconds;
    return s.dead && s.connectionLost && !s.quit && !flooded && !s.held && !s.leftGame && inGame() &&
           limits.rejoinSeconds > 0;
}

void Server::holdSeat(int i) {
    PlayerSlot& s = slots[static_cast<std::size_t>(i)];
    s.dead = false;
    s.connectionLost = false;
    s.held = true;
    s.heldUntil = now() + limits.rejoinSeconds * 1000u;
    s.connection.reset();
    s.reader.clear();
    if (observer_) observer_->seatHeld(i, limits.rejoinSeconds);
    broadcast(seatHeldFrame(i, limits.rejoinSeconds));
    play.seatDropped(*this, i);
    dirty_ = true;
}

void Server::expireHeldSeats() {
    const std::uint32_t t = now();
    for (int i = 0; i < count; ++i) {
        PlayerSlot& s = slots[static_cast<std::size_t>(i)];
        if (s.held && s.heldMsLeft(t) == 0) s.dead = true;
    }
}

void Server::releaseHeldSeats() {
    for (int i = 0; i < count; ++i) {
        PlayerSlot& s = slots[static_cast<std::size_t>(i)];
        if (s.held) s.dead = true;
    }
}

Message rejoinRefusedFrame() {
    const RejoinToken none{};
    return makeMessage(MsgRejoinToken, std::span<const std::uint8_t>(none));
}

Refusal Server::rejoinFromQueue(std::size_t k, const Message& m) {
    Queued& q = queue[k];
    const std::span<const std::uint8_t, kRejoinTokenBytes> presented(m.payload(), kRejoinTokenBytes);
    int seat = -1;
    // Every held seat is compared, whichever matches.
    for (int i = 0; i < count; ++i) {
        const PlayerSlot& s = slots[static_cast<std::size_t>(i)];
        if (sameToken(presented, s.rejoinToken) && s.held && !s.dead) seat = i;
    }
    if (seat < 0) {
        // Told at once, so that it need not take its place in the queue for
        // an answer and goes on as a newcomer.
        if (!q.connection->send(rejoinRefusedFrame())) q.leaving = QueueExit::ConnectionLost;
        return Refusal::RejoinRefused;
    }
    // What it sent after the request is the seat's; what it sent before,
    // for a seat it no longer waits for, is dropped.
    q.leaving = QueueExit::Rejoined;
    rejoin(seat, std::move(q.connection), std::move(q.reader));
    return Refusal::None;
}

void Server::rejoin(int i, std::unique_ptr<Peer> connection, FrameReader reader) {
    PlayerSlot& s = slots[static_cast<std::size_t>(i)];
    s.connection = std::move(connection);
    s.reader = std::move(reader);
    s.held = false;
    s.heldUntil = 0;
    s.lastActivity = now();
    s.budget = FrameBudget{s.lastActivity};
    if (observer_) observer_->playerRejoined(i);

    // The game as it stands. MsgGameStart comes before the records: a peer
    // starts its game afresh on it.
    send(i, FrameBuilder(MsgYourIndex).byte(static_cast<std::uint8_t>(i)));
    send(i, FrameBuilder(MsgRules).record(rules));
    send(i, makeMessage(MsgGameStart));
    for (int j = 0; j < count; ++j) send(i, playerInfoFrame(count, j, slots[static_cast<std::size_t>(j)].record));
    send(i, FrameBuilder(MsgTurnStart).byte(static_cast<std::uint8_t>(current)));
    if (i == current && !play.turnOver) play.sendActions(*this, i);
    play.sendOpenDeals(*this, i);
    issueToken(i);
    broadcast(seatHeldFrame(i, 0));
    dirty_ = true;
}

// ---- The game's side ----

void _StatePlay::exit(Server& server) { server.releaseHeldSeats(); }

void _StatePlay::seatDropped(Server& server, int i) {
    Deals& deals = server.deals;
    AuctionRecord& auction = deals.auction;
    if (auction.auctioneer == i) {
        endAuctionWithTurn(server);
    } else if (auction.auctioneer >= 0 && auction.offers[static_cast<std::size_t>(i)] != kNoOffer) {
        // Its bid is withdrawn: nothing is sold to a player who is away.
        auction.offers[static_cast<std::size_t>(i)] = kNoOffer;
        server.broadcast(FrameBuilder(MsgAuctionBid).record(auction));
    }
    if (deals.bailPending && (deals.bailer == i || deals.bailJailed == i)) endBailUnanswered(server);
    if (deals.conspirator == i) {
        server.broadcast(conspiracyDecisionFrame(0, deals.conspiracy));  // called off
        deals.clearConspiracy();
    } else {
        declinePledgeOf(server, i);
    }
    if (i == server.current) turnOver = true;
}

void _StatePlay::declinePledgeOf(Server& server, int i) {
    ConspiracyRecord& record = server.deals.conspiracy;
    const auto k = static_cast<std::size_t>(i);
    if (server.deals.conspirator < 0 || i == server.deals.conspirator || !record.invited[k]) return;
    if (record.pledges[k][0] == ConspiracyRecord::kDeclined) return;
    // As if the player had declined: its pledge, if any, no longer counts.
    record.pledges[k][0] = ConspiracyRecord::kDeclined;
    record.initiator = -1;
    const Message update = FrameBuilder(MsgConspiracyPledge).record(record);
    for (int j = 0; j < server.count; ++j)
        if (record.invited[static_cast<std::size_t>(j)]) server.send(j, update);
}

void _StatePlay::sendOpenDeals(Server& server, int i) {
    const Deals& deals = server.deals;
    if (deals.auction.auctioneer >= 0) server.send(i, FrameBuilder(MsgAuctionOpen).record(deals.auction));
    if (deals.conspirator >= 0 && deals.conspiracy.invited[static_cast<std::size_t>(i)])
        server.send(i, FrameBuilder(MsgConspiracyOpen).record(deals.conspiracy));
}

bool _StatePlay::anyoneConnected(const Server& server) const {
    const auto seated = std::span(server.slots).first(static_cast<std::size_t>(server.count));
    return std::any_of(seated.begin(), seated.end(), [](const PlayerSlot& s) { return !s.held; });
}

}  // namespace tolvane::server
