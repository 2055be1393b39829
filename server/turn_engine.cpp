// The game state: dealing, turns in slot order, resource draws, the action
// flags, jail, and the routing of every game message to its handler.
#include <algorithm>

#include "frames.h"
#include "server.h"

namespace tolvane::server {

namespace {

// stealsLeft is a signed byte: a turn allows at most this many steals, and
// this many for a rule that sets no limit.
constexpr int kMaxStealsPerTurn = 127;

std::uint8_t capped(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, kCounterMax)); }

}  // namespace

void _StatePlay::enter(Server& server) {
    turnOver = false;
    lostPlayer_ = false;
    server.current = 0;
    server.broadcast(makeMessage(MsgGameStart));
    server.playersLeft = server.count;
    // Deals belong to one game; none carries over into the next.
    server.deals.reset();
    for (int i = 0; i < server.count; ++i) {
        server.slots[static_cast<std::size_t>(i)].clearGameFields();
        for (int k = 0; k < server.rules.startCards; ++k) drawResource(server, i);
    }
    // A token is good for the game it was given for.
    for (int i = 0; i < server.count; ++i) server.issueToken(i);
    server.broadcastAllPlayerInfo();
    startTurn(server);
}

std::uint8_t _StatePlay::turnFlags(const Server& server) const {
    const int c = server.current;
    const auto& bld = server.slots[static_cast<std::size_t>(c)].record.bld;
    std::uint8_t flags = ActionEndTurn;
    if (bld[Harbor] > 0) flags |= ActionTrade;
    if (bld[Tower] > 0 && server.rules.watchPerTower > 0) flags |= ActionPeek;
    if (bld[Guild] > 0) flags |= ActionSteal;
    // A conspiracy needs a third player and someone else's building to aim at.
    if (server.count > 2) {
        for (int j = 0; j < server.count; ++j) {
            if (j == c) continue;
            const auto& other = server.slots[static_cast<std::size_t>(j)].record.bld;
            if (std::any_of(other.begin(), other.end(), [](std::uint8_t n) { return n > 0; }))
                return flags | ActionConspire;
        }
    }
    return flags;
}

void _StatePlay::startTurn(Server& server) {
    if (server.count == 0) return;
    const int c = server.current;
    PlayerSlot& slot = server.slots[static_cast<std::size_t>(c)];
    const Rules& rules = server.rules;
    const auto& bld = slot.record.bld;

    slot.actionFlags = turnFlags(server);
    slot.actionsLeft = capped(bld[Sweatshop] * rules.actionsPerMill + rules.actionsPerTurn);

    if (rules.stealPerGuild < 0)
        stealsLeft = kMaxStealsPerTurn;
    else if (rules.stealPerGuild == 0)
        stealsLeft = 1;
    else
        stealsLeft = static_cast<std::int8_t>(std::min(bld[Guild] * rules.stealPerGuild, kMaxStealsPerTurn));

    const int draws = bld[Manufacture] * rules.resourcesPerManufacture + rules.cardsPerTurn;
    for (int k = 0; k < draws; ++k) drawResource(server, c);
    turnOver = false;
    turnStartedAt_ = server.now();

    server.broadcastPlayerInfo(c);
    server.broadcast(FrameBuilder(MsgTurnStart).byte(static_cast<std::uint8_t>(c)));
    sendActions(server, c);
    if (server.observer()) server.observer()->turnStarted(c);
}

void _StatePlay::sendActions(Server& server, int i) {
    if (i < 0 || i >= server.count) return;
    PlayerSlot& slot = server.slots[static_cast<std::size_t>(i)];
    slot.actionFlags &= static_cast<std::uint8_t>(~(ActionBuild | ActionAuction | ActionBail));
    for (int b = 0; b < kBuildingCount; ++b) {
        if (buildCheck(server.rules, slot.record, static_cast<std::uint8_t>(b)) == BuildOk) {
            slot.actionFlags |= ActionBuild;
            break;
        }
    }
    for (int j = 0; j < server.count; ++j)
        if (j != i && server.slots[static_cast<std::size_t>(j)].record.jailed) slot.actionFlags |= ActionBail;
    const auto& res = slot.record.res;
    if (std::any_of(res.begin(), res.end(), [](std::uint8_t n) { return n > 0; })) slot.actionFlags |= ActionAuction;
    server.send(i, FrameBuilder(MsgActions).byte(slot.actionFlags).byte(slot.actionsLeft));
}

void _StatePlay::drawResource(Server& server, int i) {
    PlayerRecord& p = server.slots[static_cast<std::size_t>(i)].record;
    const int roll = static_cast<int>(randInt(server.generator, 99));
    const DrawnLot lot = drawnLot(server.rules, roll, p.bld[Manufacture]);
    // A count never passes kCounterMax.
    p.res[static_cast<std::size_t>(lot.kind)] = capped(p.res[static_cast<std::size_t>(lot.kind)] + lot.amount);
}

void _StatePlay::playerLeft(Server& server, int i) {
    PlayerSlot& slot = server.slots[static_cast<std::size_t>(i)];
    if (!slot.leftGame) {
        slot.leftGame = true;
        --server.playersLeft;
        lostPlayer_ = true;
    }
    if (i == server.current) turnOver = true;
}

void _StatePlay::update(Server& server) {
    server.serviceQueue(true);
    if (server.count == 0) return;
    server.expireHeldSeats();
    runClocks(server);
    // A player whose seat will be held has not left the game.
    if (!server.keepAlive(server.current) && !server.mayHold(server.current)) playerLeft(server, server.current);
    if (lostPlayer_) {
        lostPlayer_ = false;
        if (server.playersLeft < 2) return endForWantOfPlayers(server);
    }
    // With every seat held the turn waits for someone to come back (or for
    // the seats to be given up).
    if (turnOver && anyoneConnected(server)) passTurn(server);
}

namespace {

// True once `seconds` (0: never) have passed since `since`.
bool ranOut(std::uint16_t seconds, std::uint32_t since, std::uint32_t now) {
    return seconds > 0 && elapsedMs(since, now) >= seconds * 1000u;
}

// Milliseconds until such a clock runs out.
std::uint32_t leftOf(std::uint16_t seconds, std::uint32_t since, std::uint32_t now) {
    const std::uint32_t passed = elapsedMs(since, now);
    return passed >= seconds * 1000u ? 0 : seconds * 1000u - passed;
}

}  // namespace

void _StatePlay::runClocks(Server& server) {
    const TableLimits& limits = server.limits;
    Deals& deals = server.deals;
    ServerObserver* observer = server.observer();
    const std::uint32_t now = server.now();
    if (deals.auction.auctioneer >= 0 && ranOut(limits.auctionSeconds, auctionOpenedAt_, now)) {
        if (observer) observer->clockRanOut(deals.auction.auctioneer, Clocked::Auction, 0);
        endAuctionWithTurn(server);
    }
    if (deals.bailPending && ranOut(limits.offerSeconds, bailOfferedAt_, now)) {
        if (observer) observer->clockRanOut(deals.bailer, Clocked::Bail, 0);
        endBailUnanswered(server);
    }
    if (deals.conspirator >= 0 && ranOut(limits.offerSeconds, conspiracyOpenedAt_, now)) {
        if (observer) observer->clockRanOut(deals.conspirator, Clocked::Conspiracy, 0);
        server.broadcast(conspiracyDecisionFrame(0, deals.conspiracy));  // called off
        deals.clearConspiracy();
    }
    if (turnOver || !ranOut(limits.turnSeconds, turnStartedAt_, now)) return;
    // As if the player had ended the turn.
    const int c = server.current;
    PlayerSlot& slot = server.slots[static_cast<std::size_t>(c)];
    turnOver = true;
    if (slot.turnsTimedOut < kCounterMax) ++slot.turnsTimedOut;
    if (observer) observer->clockRanOut(c, Clocked::Turn, slot.turnsTimedOut);
    if (limits.timeoutsInARow > 0 && slot.turnsTimedOut >= limits.timeoutsInARow) {
        slot.dead = true;
        playerLeft(server, c);
    }
}

std::optional<std::uint32_t> _StatePlay::msUntilClock(Server& server) const {
    const TableLimits& limits = server.limits;
    const Deals& deals = server.deals;
    const std::uint32_t now = server.now();
    std::optional<std::uint32_t> due;
    const auto consider = [&](bool running, std::uint16_t seconds, std::uint32_t since) {
        if (!running || seconds == 0) return;
        const std::uint32_t left = leftOf(seconds, since, now);
        if (!due || left < *due) due = left;
    };
    consider(!turnOver, limits.turnSeconds, turnStartedAt_);
    consider(deals.auction.auctioneer >= 0, limits.auctionSeconds, auctionOpenedAt_);
    consider(deals.bailPending, limits.offerSeconds, bailOfferedAt_);
    consider(deals.conspirator >= 0, limits.offerSeconds, conspiracyOpenedAt_);
    return due;
}

void _StatePlay::endForWantOfPlayers(Server& server) {
    // The winner named is one who is still here.
    for (int j = 0; j < server.count; ++j) {
        const PlayerSlot& s = server.slots[static_cast<std::size_t>(j)];
        if (!s.dead && !s.leftGame) {
            server.current = j;
            break;
        }
    }
    server.changeState(server.result);
}

void _StatePlay::passTurn(Server& server) {
    endAuctionWithTurn(server);
    auto advance = [&] { server.current = server.current + 1 >= server.count ? 0 : server.current + 1; };
    advance();
    // A jailed player is released and skipped; a held seat is skipped (some
    // seat is not held, so this ends).
    for (;;) {
        PlayerSlot& next = server.slots[static_cast<std::size_t>(server.current)];
        if (next.record.jailed) {
            next.record.jailed = 0;
            server.broadcastAllPlayerInfo();
        } else if (!next.held) {
            break;
        }
        advance();
    }
    startTurn(server);
}

void _StatePlay::slotRemoved(Server& server, int removed, int last) {
    const EndedDeals ended = server.deals.slotRemoved(removed, last);
    // Tell the players of deals that ended with the player, so nobody is left
    // waiting on them; these go out before the slot moves.
    if (ended.auction) server.broadcast(auctionUnsoldFrame());
    if (ended.conspiracy) server.broadcast(conspiracyDecisionFrame(0, server.deals.conspiracy));  // called off
    if (ended.bailPartner >= 0) server.send(ended.bailPartner, FrameBuilder(MsgBailAnswer).signedByte(-1));

    if (removed == server.current) {
        playerLeft(server, removed);
        // The turn passes to whoever now sits in the removed player's slot.
        const int newCount = server.count - 1;
        server.current = removed > 0 ? removed - 1 : (newCount > 0 ? newCount - 1 : 0);
    } else if (server.current == last) {
        // The current player moves into the removed slot and goes on with its
        // turn. Peers learn whose turn it is only from MsgTurnStart, so they
        // are told its new index; the moved player hears it before its own
        // new index (MsgYourIndex), so it takes it for another player's turn
        // start rather than a fresh start of its own turn, and goes on.
        server.current = removed;
        server.broadcast(FrameBuilder(MsgTurnStart).byte(static_cast<std::uint8_t>(removed)));
    }
}

void _StatePlay::receive(Server& server) {
    for (int i = 0; i < server.count && server.inGame(); ++i) {
        server.pull(i);
        // Most passes bring nothing: a message buffer is set up only for bytes.
        if (server.slots[static_cast<std::size_t>(i)].reader.buffered() == 0) continue;
        Message m;
        while (server.inGame() && server.nextFrame(i, m)) dispatch(server, i, m);
    }
}

namespace {

bool isRequest(std::uint8_t type) {
    switch (type) {
        case MsgBuild:
        case MsgTrade:
        case MsgAuctionOpen:
        case MsgSteal:
        case MsgEndTurn:
        case MsgAuctionClose:
        case MsgPeek:
        case MsgBailOffer:
        case MsgBailAnswer:
        case MsgConspiracyOpen:
        case MsgConspiracyDecide:
        case MsgBuyResources:
            return true;
        default:
            return false;
    }
}

}  // namespace

Refusal _StatePlay::handleRequest(Server& server, const Message& m) {
    switch (m.type()) {
        case MsgBuild:
            return build(server, m);
        case MsgTrade:
            return trade(server, m);
        case MsgAuctionOpen:
            return openAuction(server, m);
        case MsgSteal:
            return steal(server, m);
        case MsgAuctionClose:
            return closeAuction(server, m);
        case MsgPeek:
            return peek(server);
        case MsgBailOffer:
            return offerBail(server, m);
        case MsgBailAnswer:
            return answerBailAsCurrent(server, m);
        case MsgConspiracyOpen:
            return openConspiracy(server, m);
        case MsgConspiracyDecide:
            return decideConspiracy(server, m);
        case MsgBuyResources:
            return buyResources(server, m);
        default:
            return Refusal::UnexpectedMessage;
    }
}

void _StatePlay::dispatch(Server& server, int i, const Message& m) {
    const std::uint8_t type = m.type();
    Refusal why = Refusal::None;
    switch (type) {
        case MsgCounterOffer:
            why = counterOffer(server, i, m);
            break;
        case MsgConspiracyPledge:
            why = pledge(server, i, m);
            break;
        case MsgRelay:
            server.broadcast(m);
            break;
        case MsgQuit:
            // The player leaves for good when its connection closes: its seat
            // is not held. Refused as before, since quitting changes nothing yet.
            server.slots[static_cast<std::size_t>(i)].quit = true;
            if (i != server.current) server.touch(i);
            why = Refusal::UnexpectedMessage;
            break;
        case MsgChat:
            relayChat(server, i, m);
            // As with any other message: the current player is heard from
            // only through its requests.
            if (i != server.current) server.touch(i);
            break;
        default:
            why = i == server.current ? handleFromCurrent(server, m) : handleFromOthers(server, i, m);
            break;
    }
    server.reportRefusal(i, type, why);
    if (why == Refusal::None && server.observer()) server.observer()->messageCarriedOut(i, m);
}

void _StatePlay::relayChat(Server& server, int i, const Message& m) {
    server.broadcast(FrameBuilder(MsgChat).byte(static_cast<std::uint8_t>(i)).byte(m.at(0)));
}

Refusal _StatePlay::handleFromOthers(Server& server, int i, const Message& m) {
    // Anything heard from a player whose turn it is not shows it is there.
    server.touch(i);
    switch (m.type()) {
        case MsgAuctionBid:
            return bid(server, i, m);
        case MsgBailAnswer:
            return answerBailAsJailed(server, i, m);
        case MsgConspiracyDecide:
            return declineConspiracy(server, i, m);
        default:
            return isRequest(m.type()) ? Refusal::NotYourTurn : Refusal::UnexpectedMessage;
    }
}

Refusal _StatePlay::handleFromCurrent(Server& server, const Message& m) {
    if (!isRequest(m.type())) return Refusal::UnexpectedMessage;  // no reply, and it does not count as activity
    const int c = server.current;
    PlayerSlot& slot = server.slots[static_cast<std::size_t>(c)];
    // With no action left the turn is over: only ending it is still heard, so
    // the counter never wraps.
    Refusal why = Refusal::None;
    if (m.type() == MsgEndTurn && !turnOver) {
        turnOver = true;
        slot.turnsTimedOut = 0;
    } else if (m.type() == MsgEndTurn)
        turnOver = true;
    else if (slot.actionsLeft > 0)
        why = handleRequest(server, m);
    else
        why = Refusal::NoActionsLeft;
    // Every request is answered with the actions left, even one refused.
    sendActions(server, c);
    server.broadcastPlayerInfo(c);
    if (slot.actionsLeft == 0 && !turnOver) {
        turnOver = true;
        slot.turnsTimedOut = 0;
    }
    server.touch(c);
    return why;
}

}  // namespace tolvane::server
