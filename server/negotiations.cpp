// Deals between players: the auction, bail and the conspiracy. The server
// relays proposals and answers and settles a deal only with the consent of
// the players whose resources it moves.
#include <algorithm>
#include <vector>

#include "frames.h"
#include "server.h"

namespace tolvane::server {

namespace {

// Returns a copy of the frame with only its first byte replaced by MsgOfferEcho, so the sender
// gets back the offer it made, marked as its own, with every payload byte as relayed.
Message echoOf(const Message& m) {
    Message echo = m;
    echo.bytes[0] = MsgOfferEcho;
    return echo;
}

// True when at least one entry is above zero. resolveBail uses it to refuse a bail that pays
// nothing.
bool anyPositive(const Amounts& a) {
    return std::any_of(a.begin(), a.end(), [](std::int8_t n) { return n > 0; });
}

// The bounds are inclusive. Callers work in int so that a sum past kCounterMax or below zero is
// caught here before it is narrowed to uint8_t.
bool inCounterRange(int n) { return n >= 0 && n <= kCounterMax; }

}  // namespace

// The -1 is the same "no sale" marker that closeAuction relays when it does not sell.
Message auctionUnsoldFrame() { return FrameBuilder(MsgAuctionClose).signedByte(-1); }

Message conspiracyDecisionFrame(std::uint8_t decision, const ConspiracyRecord& record) {
    // The decision byte comes first, then the whole record, so clients can see which conspiracy
    // was decided.
    return FrameBuilder(MsgConspiracyDecide).byte(decision).record(record).message();
}

Refusal _StatePlay::openAuction(Server& server, const Message& m) {
    const int c = server.current;
    const PlayerRecord& p = server.slots[static_cast<std::size_t>(c)].record;
    const Amounts lot = amountsAt(m, 0);
    // Only positive entries can fail this test. A negative entry names something the auctioneer
    // wants, so it passes for any holding.
    for (std::size_t k = 0; k < kResourceCount; ++k)
        if (p.res[k] < lot[k]) return Refusal::NotHeld;
    // When bids are not paid in cash, a lot with no negative entry is refused, because it would
    // name nothing the auctioneer wants back.
    if (!server.rules.buyInCash && std::none_of(lot.begin(), lot.end(), [](std::int8_t n) { return n < 0; }))
        return Refusal::LotWantsNothing;
    AuctionRecord& auction = server.deals.auction;
    // Opening replaces any earlier auction: its offers are cleared before the auctioneer's lot is
    // stored in the auctioneer's own offer slot.
    auction.clear();
    auction.auctioneer = static_cast<std::int8_t>(c);
    auction.offers[static_cast<std::size_t>(c)] = lot;
    // The opening time is kept in the state, apart from the record.
    auctionOpenedAt_ = server.now();
    server.broadcast(FrameBuilder(MsgAuctionOpen).record(auction));
    return Refusal::None;
}

Refusal _StatePlay::bid(Server& server, int i, const Message& m) {
    // A new bid overwrites the bidder's earlier one. The whole record is broadcast so every client
    // sees all current offers.
    server.deals.auction.offers[static_cast<std::size_t>(i)] = amountsAt(m, 0);
    server.broadcast(FrameBuilder(MsgAuctionBid).record(server.deals.auction));
    return Refusal::None;
}

namespace {

// Moves the lot from auctioneer `a` to bidder `w` and the bid back, when the
// bidder really bid, both still hold what they offered and no count would
// leave 0..kCounterMax. False (and nothing moved) otherwise.
bool settleAuction(Server& server, int a, int w) {
    // A reference into the open auction. closeAuction clears it only after this returns.
    const AuctionRecord& auction = server.deals.auction;
    const Amounts& lot = auction.offers[static_cast<std::size_t>(a)];
    const Amounts& bid = auction.offers[static_cast<std::size_t>(w)];
    PlayerRecord& seller = server.slots[static_cast<std::size_t>(a)].record;
    PlayerRecord& buyer = server.slots[static_cast<std::size_t>(w)].record;
    // A bid whose first entry is negative counts as no bid.
    if (bid[0] < 0 || !holdsAmounts(buyer, bid)) return false;
    for (std::size_t k = 0; k < kResourceCount; ++k)
        if (lot[k] > seller.res[k]) return false;

    const Rules& rules = server.rules;
    // The transfer is worked out on int copies and written back only if every count stays in
    // range, so a failed settlement leaves both players untouched.
    std::array<int, kResourceCount> sellerRes{}, buyerRes{};
    int sellerCash = seller.cash, buyerCash = buyer.cash;
    for (std::size_t k = 0; k < kResourceCount; ++k) {
        sellerRes[k] = seller.res[k];
        buyerRes[k] = buyer.res[k];
    }
    for (std::size_t k = 0; k < kResourceCount; ++k) {
        if (lot[k] > 0) sellerRes[k] -= lot[k];
        buyerRes[k] -= bid[k];
        // For example, with buyInCash, price[k] = 3 and bid[k] = 2, the seller gains 6 cash for
        // that resource. Without buyInCash the seller gets the 2 units themselves.
        if (rules.buyInCash)
            sellerCash += rules.price[k] * bid[k];
        else
            sellerRes[k] += bid[k];
        // Only the positive part of the lot reaches the buyer, either as the units or, with
        // sellInCash, as their price in cash.
        if (lot[k] > 0) {
            if (rules.sellInCash)
                buyerCash += rules.price[k] * lot[k];
            else
                buyerRes[k] += lot[k];
        }
    }
    if (!inCounterRange(sellerCash) || !inCounterRange(buyerCash)) return false;
    for (std::size_t k = 0; k < kResourceCount; ++k)
        if (!inCounterRange(sellerRes[k]) || !inCounterRange(buyerRes[k])) return false;
    for (std::size_t k = 0; k < kResourceCount; ++k) {
        seller.res[k] = static_cast<std::uint8_t>(sellerRes[k]);
        buyer.res[k] = static_cast<std::uint8_t>(buyerRes[k]);
    }
    seller.cash = static_cast<std::uint8_t>(sellerCash);
    buyer.cash = static_cast<std::uint8_t>(buyerCash);
    return true;
}

}  // namespace

Refusal _StatePlay::closeAuction(Server& server, const Message& m) {
    const int c = server.current;
    AuctionRecord& auction = server.deals.auction;
    // Only the auctioneer closes its own auction.
    if (auction.auctioneer < 0) return Refusal::NoOpenAuction;
    if (auction.auctioneer != c) return Refusal::NotTheAuctioneer;
    // The winner is read as a signed byte, so a client can send -1 to close without a sale.
    const int w = m.signedAt(0);
    // The sale needs a winner in range who is not the auctioneer, and a settlement that goes
    // through. If any test fails, the close still goes ahead as unsold.
    const bool sold = w >= 0 && w < server.count && w != c && settleAuction(server, c, w);
    // A close without a sale tells everybody so with -1.
    server.broadcast(sold ? m : relayedWith(m, 0, 0xFF));
    // Holdings are sent to everyone even when nothing was sold.
    server.broadcastAllPlayerInfo();
    auction.clear();
    // Closing costs the auctioneer one action whether or not anything sold.
    --server.slots[static_cast<std::size_t>(c)].actionsLeft;
    return Refusal::None;
}

void _StatePlay::endAuctionWithTurn(Server& server) {
    AuctionRecord& auction = server.deals.auction;
    // With no auction open there is nothing to announce. Unlike closeAuction, this end costs no
    // action.
    if (auction.auctioneer < 0) return;
    server.broadcast(auctionUnsoldFrame());
    auction.clear();
}

Refusal _StatePlay::offerBail(Server& server, const Message& m) {
    const int c = server.current;
    const int j = m.at(0);
    // A player cannot bail themselves out. Index bounds are checked before the slot is read.
    if (j >= server.count || j == c) return Refusal::BadIndex;
    if (!server.slots[static_cast<std::size_t>(j)].record.jailed) return Refusal::NotJailed;
    Deals& deals = server.deals;
    // An accepted counter-offer belongs to one pair of bailer and jailed player. A new offer to a
    // different pair forgets it.
    if (deals.bailer != c || deals.bailJailed != j) deals.counterOffered = false;
    // Repeating an offer while one is pending keeps the first offer time, so repeats do not
    // restart its clock.
    if (!deals.bailPending) bailOfferedAt_ = server.now();
    deals.bailPending = true;
    deals.bailer = c;
    deals.bailJailed = j;
    // The jailed player learns who offers; the offerer gets its offer echoed.
    const Message offer = relayedWith(m, 0, static_cast<std::uint8_t>(c));
    server.send(j, offer);
    server.send(c, echoOf(offer));
    // A player who is away refuses at once.
    if (server.slots[static_cast<std::size_t>(j)].held) endBailUnanswered(server);
    return Refusal::None;
}

Refusal _StatePlay::counterOffer(Server& server, int i, const Message& m) {
    const int t = m.at(0);
    const Amounts offered = amountsAt(m, 1);
    if (t >= server.count) return Refusal::BadIndex;
    if (!holdsAmounts(server.slots[static_cast<std::size_t>(i)].record, offered)) return Refusal::NotHeld;
    Deals& deals = server.deals;
    // The counter-offer is stored as the bail terms only when the jailed player of the pending
    // deal sends it to that deal's bailer. Other counter-offers are just relayed.
    if (deals.bailPending && i == deals.bailJailed && t == deals.bailer) {
        deals.counterOffered = true;
        deals.counterOffer = offered;
    }
    const Message counter = relayedWith(m, 0, static_cast<std::uint8_t>(i));
    server.send(t, counter);
    server.send(i, echoOf(counter));
    return Refusal::None;
}

Refusal _StatePlay::answerBailAsJailed(Server& server, int i, const Message& m) {
    Deals& deals = server.deals;
    if (!deals.bailPending) return Refusal::NoBailPending;
    if (i != deals.bailJailed) return Refusal::NotABailParty;
    const int payee = deals.bailer;
    // The bailer is the payee.
    answerBail(server, payee, i, m);
    // The answer costs the player who offered bail an action, if it is still
    // that player's turn.
    PlayerSlot& bailer = server.slots[static_cast<std::size_t>(payee)];
    // The bailer may no longer be the current player, or may have no actions left. In either case
    // nothing is taken, so the count never wraps below zero.
    if (payee == server.current && bailer.actionsLeft > 0) --bailer.actionsLeft;
    // The current player gets its action count even when the answer came from the jailed player.
    sendActions(server, server.current);
    deals.clearBail();
    return Refusal::None;
}

Refusal _StatePlay::answerBailAsCurrent(Server& server, const Message& m) {
    const int c = server.current;
    const int j = m.at(0);
    Deals& deals = server.deals;
    if (!deals.bailPending) return Refusal::NoBailPending;
    if (deals.bailer != c || j != deals.bailJailed) return Refusal::NotABailParty;
    // An acceptance must take exactly what the jailed player offered.
    if (bailAccepted(m) && (!deals.counterOffered || amountsAt(m, 1) != deals.counterOffer))
        return Refusal::NotTheCounterOffer;
    answerBail(server, c, j, m);
    --server.slots[static_cast<std::size_t>(c)].actionsLeft;
    deals.clearBail();
    return Refusal::None;
}

void _StatePlay::endBailUnanswered(Server& server) {
    Deals& deals = server.deals;
    // Both hear it as a refusal, as when one of them leaves.
    const Message refused = FrameBuilder(MsgBailAnswer).signedByte(-1);
    // Negative indices mean nobody holds that side of the deal, so nothing is sent to them.
    if (deals.bailer >= 0) server.send(deals.bailer, refused);
    if (deals.bailJailed >= 0) server.send(deals.bailJailed, refused);
    deals.clearBail();
}

void _StatePlay::answerBail(Server& server, int payee, int jailed, const Message& m) {
    // Only an acceptance changes holdings. A refusal is relayed as sent, and only to the two
    // parties.
    if (bailAccepted(m)) {
        // An acceptance: everybody sees it with the outcome filled in.
        const BailResult result = resolveBail(server, payee, jailed, amountsAt(m, 1));
        // Byte 1 of the relayed frame is replaced by the BailResult, so every client sees whether
        // the jailed player was freed, the payee was caught, or the bail was invalid.
        server.broadcast(relayedWith(m, 1, static_cast<std::uint8_t>(result)));
        server.broadcastAllPlayerInfo();
    } else {
        server.send(payee, m);
        server.send(jailed, m);
    }
}

BailResult _StatePlay::resolveBail(Server& server, int payeeIndex, int jailedIndex, const Amounts& a) {
    PlayerSlot& payee = server.slots[static_cast<std::size_t>(payeeIndex)];
    PlayerRecord& jailed = server.slots[static_cast<std::size_t>(jailedIndex)].record;
    // The checks are made at settlement time, because holdings or the jail flag may have changed
    // since the counter-offer was made.
    if (!holdsAmounts(jailed, a) || !jailed.jailed || !anyPositive(a)) return BailResult::Invalid;
    for (std::size_t k = 0; k < kResourceCount; ++k)
        if (payee.record.res[k] + a[k] > kCounterMax) return BailResult::Invalid;
    // The payment moves from the jailed player to the payee before the roll is made.
    for (std::size_t k = 0; k < kResourceCount; ++k) {
        jailed.res[k] = static_cast<std::uint8_t>(jailed.res[k] - a[k]);
        payee.record.res[k] = static_cast<std::uint8_t>(payee.record.res[k] + a[k]);
    }
    // The payment stands whatever the roll (1..100) against the percentage.
    const auto roll = static_cast<float>(randInt(server.generator, 99) + 1);
    const float bust = server.rules.bailBustChance * 100.0f;
    // The payee is caught only when bust is strictly above the roll. For example, with
    // bailBustChance 0.25, bust is 25: a roll of 24 jails the payee, and a roll of 25 frees the
    // jailed player.
    if (bust > roll) {
        payee.record.jailed = 1;
        // A caught payee is jailed and left with one action.
        payee.actionsLeft = 1;
        return BailResult::PayeeCaught;
    }
    jailed.jailed = 0;
    return BailResult::Freed;
}

Refusal _StatePlay::openConspiracy(Server& server, const Message& m) {
    const int c = server.current;
    const int b = m.at(0);
    const int t = m.at(1);
    if (b >= kBuildingCount || t >= server.count) return Refusal::BadIndex;
    if (b == Palace) return Refusal::NotTargetable;
    // The target must hold at least one of the building when the conspiracy opens.
    // carryOutConspiracy checks this again.
    if (server.slots[static_cast<std::size_t>(t)].record.bld[static_cast<std::size_t>(b)] == 0)
        return Refusal::TargetLacksBuilding;
    Deals& deals = server.deals;
    ConspiracyRecord& record = deals.conspiracy;
    record.clear();
    // Flags the proposal does not cover stay -1 and so count as invited.
    record.invited.fill(0xFF);
    record.initiator = static_cast<std::int8_t>(c);
    record.target = static_cast<std::uint8_t>(t);
    record.building = static_cast<std::uint8_t>(b);
    // The invitation flags are the payload bytes after the building and the target, capped at
    // kMaxPlayers. For example, a raw length of 5 copies 3 flags.
    const int flags = std::clamp(m.rawLength() - 2, 0, kMaxPlayers);
    std::copy_n(m.payload() + 2, flags, record.invited.begin());
    // The initiator is always invited, whatever the flags say.
    record.invited[static_cast<std::size_t>(c)] = 1;
    deals.conspirator = c;
    conspiracyOpenedAt_ = server.now();
    const Message open = FrameBuilder(MsgConspiracyOpen).record(record);
    // Any non-zero flag, 0xFF included, means the player receives the proposal.
    for (int j = 0; j < server.count; ++j)
        if (record.invited[static_cast<std::size_t>(j)]) server.send(j, open);
    // Players who are away decline.
    for (int j = 0; j < server.count; ++j)
        if (server.slots[static_cast<std::size_t>(j)].held) declinePledgeOf(server, j);
    return Refusal::None;
}

Refusal _StatePlay::pledge(Server& server, int i, const Message& m) {
    const Amounts a = amountsAt(m, 0);
    if (!holdsAmounts(server.slots[static_cast<std::size_t>(i)].record, a)) return Refusal::NotHeld;
    // A later pledge by the same player replaces the earlier one. Only holdings are checked here,
    // and carryOutConspiracy checks them again.
    server.deals.conspiracy.pledges[static_cast<std::size_t>(i)] = a;
    server.broadcast(FrameBuilder(MsgConspiracyPledge).record(server.deals.conspiracy));
    return Refusal::None;
}

Refusal _StatePlay::declineConspiracy(Server& server, int i, const Message& m) {
    ConspiracyRecord& record = server.deals.conspiracy;
    if (record.initiator < 0) return Refusal::NoOpenConspiracy;
    if (!record.invited[static_cast<std::size_t>(i)]) return Refusal::NotInvited;
    if (m.at(0) == 0) {
        // A pledge whose first entry is kDeclined marks the decline. An answer byte other than 0
        // records and relays nothing.
        record.pledges[static_cast<std::size_t>(i)][0] = ConspiracyRecord::kDeclined;
        const Message update = FrameBuilder(MsgConspiracyPledge).record(record);
        for (int j = 0; j < server.count; ++j)
            if (record.invited[static_cast<std::size_t>(j)]) server.send(j, update);
    }
    // Only the first decline is recorded and relayed.
    record.initiator = -1;
    return Refusal::None;
}

namespace {

// The players whose pledges count: only pledges their players still hold.
std::vector<int> heldPledges(const Server& server) {
    const ConspiracyRecord& record = server.deals.conspiracy;
    std::vector<int> counted;
    for (int j = 0; j < server.count; ++j) {
        const Amounts& p = record.pledges[static_cast<std::size_t>(j)];
        // A pledge that is no longer fully held is left out entirely, not counted in part, and its
        // player pays nothing.
        if (record.pledged(j) && holdsAmounts(server.slots[static_cast<std::size_t>(j)].record, p))
            counted.push_back(j);
    }
    return counted;
}

// Whether the counted pledges pay for destroying building b: by cash value in
// all, or resource by resource when any resource will not do.
bool pledgesPayFor(const Rules& rules, const ConspiracyRecord& record, const std::vector<int>& counted, int b) {
    // destroyAny compares the total cash value of all pledges with the destruction value.
    // Otherwise each resource must be covered on its own, so a surplus in one cannot make up for
    // another.
    if (rules.destroyAny) {
        int total = 0;
        for (int j : counted) total += cashValue(rules, record.pledges[static_cast<std::size_t>(j)]);
        return destroyValue(rules, b) <= total;
    }
    const auto needs = destroyNeeds(rules, b);
    for (std::size_t k = 0; k < kResourceCount; ++k) {
        int sum = 0;
        for (int j : counted) sum += record.pledges[static_cast<std::size_t>(j)][k];
        if (sum < needs[k]) return false;
    }
    return true;
}

// Destroys the target's building with the pledges still held, or says why not.
Refusal carryOutConspiracy(Server& server) {
    const ConspiracyRecord& record = server.deals.conspiracy;
    const std::vector<int> counted = heldPledges(server);
    // The pledge by the initiator counts here like any other, so two still-held pledges are
    // enough.
    if (counted.size() < 2) return Refusal::TooFewPledgers;
    const int b = record.building;
    const int t = record.target;
    // The building and target are checked again because the record may no longer match what
    // openConspiracy checked.
    if (b >= Palace || t >= server.count) return Refusal::BadIndex;
    PlayerRecord& target = server.slots[static_cast<std::size_t>(t)].record;
    if (target.bld[static_cast<std::size_t>(b)] == 0) return Refusal::TargetLacksBuilding;
    if (!pledgesPayFor(server.rules, record, counted, b)) return Refusal::PledgesTooSmall;
    // Only one of the target's buildings of that kind is destroyed, however large the pledges are.
    --target.bld[static_cast<std::size_t>(b)];
    // Each counted pledger pays their whole pledge, even when the total is more than the
    // destruction needs.
    for (int j : counted) {
        PlayerRecord& p = server.slots[static_cast<std::size_t>(j)].record;
        for (std::size_t k = 0; k < kResourceCount; ++k)
            p.res[k] = static_cast<std::uint8_t>(p.res[k] - record.pledges[static_cast<std::size_t>(j)][k]);
    }
    server.broadcastAllPlayerInfo();
    return Refusal::None;
}

}  // namespace

Refusal _StatePlay::decideConspiracy(Server& server, const Message& m) {
    const int c = server.current;
    Deals& deals = server.deals;
    if (deals.conspirator < 0) return Refusal::NoOpenConspiracy;
    if (deals.conspirator != c) return Refusal::NotTheConspirator;
    const std::uint8_t d = m.at(0);
    if (d == 1) {
        // A failed attempt returns early, so nothing is broadcast, no action is spent and the
        // conspiracy stays open for another decision.
        if (const Refusal why = carryOutConspiracy(server); why != Refusal::None) return why;
    }
    // Any decision byte other than 1 is broadcast as is and closes the conspiracy without
    // destroying anything.
    server.broadcast(conspiracyDecisionFrame(d, deals.conspiracy));
    --server.slots[static_cast<std::size_t>(c)].actionsLeft;
    // A conspiracy is over once decided: its pledges cannot be spent twice.
    deals.clearConspiracy();
    return Refusal::None;
}

}  // namespace tolvane::server
