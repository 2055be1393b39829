// Deals between players: the auction, bail and the conspiracy. The server
// relays proposals and answers and settles a deal only with the consent of
// the players whose resources it moves.
#include <algorithm>

#include "server.h"

namespace tolvane::server {

namespace {

Message auctionFrame(std::uint8_t type, const AuctionRecord& record) {
    Message m = makeMessage(type);
    m.bytes[1] = AuctionRecord::kSize;
    record.encode(m.payload());
    return m;
}

Message conspiracyFrame(std::uint8_t type, const ConspiracyRecord& record) {
    Message m = makeMessage(type);
    m.bytes[1] = ConspiracyRecord::kSize;
    record.encode(m.payload());
    return m;
}

Message echoOf(const Message& m) {
    Message echo = m;
    echo.bytes[0] = MsgOfferEcho;
    return echo;
}

bool anyPositive(const Amounts& a) {
    return std::any_of(a.begin(), a.end(), [](std::int8_t n) { return n > 0; });
}

bool inByteRange(int n) { return n >= 0 && n <= 255; }

}  // namespace

void _StatePlay::openAuction(Server& server, const Message& m) {
    const int c = server.current;
    const PlayerRecord& p = server.slots[static_cast<std::size_t>(c)].record;
    const Amounts lot = amountsAt(m, 0);
    for (std::size_t k = 0; k < kResourceCount; ++k)
        if (p.res[k] < lot[k]) return;
    if (!server.rules.buyInCash && std::none_of(lot.begin(), lot.end(), [](std::int8_t n) { return n < 0; })) return;
    AuctionRecord& auction = server.deals.auction;
    auction.clear();
    auction.auctioneer = static_cast<std::int8_t>(c);
    auction.offers[static_cast<std::size_t>(c)] = lot;
    server.broadcast(auctionFrame(MsgAuctionOpen, auction));
}

void _StatePlay::bid(Server& server, int i, const Message& m) {
    server.deals.auction.offers[static_cast<std::size_t>(i)] = amountsAt(m, 0);
    server.broadcast(auctionFrame(MsgAuctionBid, server.deals.auction));
}

namespace {

// Moves the lot from auctioneer `a` to bidder `w` and the bid back, when the
// bidder really bid, both still hold what they offered and no count would
// leave 0..255. False (and nothing moved) otherwise.
bool settleAuction(Server& server, int a, int w) {
    const AuctionRecord& auction = server.deals.auction;
    const Amounts& lot = auction.offers[static_cast<std::size_t>(a)];
    const Amounts& bid = auction.offers[static_cast<std::size_t>(w)];
    PlayerRecord& seller = server.slots[static_cast<std::size_t>(a)].record;
    PlayerRecord& buyer = server.slots[static_cast<std::size_t>(w)].record;
    if (bid[0] < 0 || !holdsAmounts(buyer, bid)) return false;
    for (std::size_t k = 0; k < kResourceCount; ++k)
        if (lot[k] > seller.res[k]) return false;

    const Rules& rules = server.rules;
    std::array<int, kResourceCount> sellerRes{}, buyerRes{};
    int sellerCash = seller.cash, buyerCash = buyer.cash;
    for (std::size_t k = 0; k < kResourceCount; ++k) {
        sellerRes[k] = seller.res[k];
        buyerRes[k] = buyer.res[k];
    }
    for (std::size_t k = 0; k < kResourceCount; ++k) {
        if (lot[k] > 0) sellerRes[k] -= lot[k];
        buyerRes[k] -= bid[k];
        if (rules.buyInCash)
            sellerCash += rules.price[k] * bid[k];
        else
            sellerRes[k] += bid[k];
        if (lot[k] > 0) {
            if (rules.sellInCash)
                buyerCash += rules.price[k] * lot[k];
            else
                buyerRes[k] += lot[k];
        }
    }
    if (!inByteRange(sellerCash) || !inByteRange(buyerCash)) return false;
    for (std::size_t k = 0; k < kResourceCount; ++k)
        if (!inByteRange(sellerRes[k]) || !inByteRange(buyerRes[k])) return false;
    for (std::size_t k = 0; k < kResourceCount; ++k) {
        seller.res[k] = static_cast<std::uint8_t>(sellerRes[k]);
        buyer.res[k] = static_cast<std::uint8_t>(buyerRes[k]);
    }
    seller.cash = static_cast<std::uint8_t>(sellerCash);
    buyer.cash = static_cast<std::uint8_t>(buyerCash);
    return true;
}

}  // namespace

void _StatePlay::closeAuction(Server& server, Message& m) {
    const int c = server.current;
    AuctionRecord& auction = server.deals.auction;
    // Only the auctioneer closes its own auction.
    if (auction.auctioneer < 0 || auction.auctioneer != c) return;
    const int w = m.signedAt(0);
    const bool sold = w >= 0 && w < server.count && w != c && settleAuction(server, c, w);
    // A close without a sale tells everybody so with -1.
    if (!sold) m.payload()[0] = 0xFF;
    server.broadcast(m);
    server.broadcastAllPlayerInfo();
    auction.clear();
    --server.slots[static_cast<std::size_t>(c)].actionsLeft;
}

void _StatePlay::offerBail(Server& server, Message& m) {
    const int c = server.current;
    const int j = m.at(0);
    if (j >= server.count || j == c || !server.slots[static_cast<std::size_t>(j)].record.jailed) return;
    Deals& deals = server.deals;
    if (deals.bailer != c || deals.bailJailed != j) deals.counterOffered = false;
    deals.bailPending = true;
    deals.bailer = c;
    deals.bailJailed = j;
    m.payload()[0] = static_cast<std::uint8_t>(c);
    server.send(j, m);
    server.send(c, echoOf(m));
}

void _StatePlay::counterOffer(Server& server, int i, Message& m) {
    const int t = m.at(0);
    const Amounts offered = amountsAt(m, 1);
    if (t >= server.count || !holdsAmounts(server.slots[static_cast<std::size_t>(i)].record, offered)) return;
    Deals& deals = server.deals;
    if (deals.bailPending && i == deals.bailJailed && t == deals.bailer) {
        deals.counterOffered = true;
        deals.counterOffer = offered;
    }
    m.payload()[0] = static_cast<std::uint8_t>(i);
    server.send(t, m);
    server.send(i, echoOf(m));
}

void _StatePlay::answerBailAsJailed(Server& server, int i, Message& m) {
    Deals& deals = server.deals;
    if (!deals.bailPending || i != deals.bailJailed) return;
    const int payee = deals.bailer;
    answerBail(server, payee, i, m);
    // The answer costs the player who offered bail an action, if it is still
    // that player's turn.
    PlayerSlot& bailer = server.slots[static_cast<std::size_t>(payee)];
    if (payee == server.current && bailer.actionsLeft > 0) --bailer.actionsLeft;
    sendActions(server, server.current);
    deals.clearBail();
}

void _StatePlay::answerBailAsCurrent(Server& server, Message& m) {
    const int c = server.current;
    const int j = m.at(0);
    Deals& deals = server.deals;
    if (!deals.bailPending || deals.bailer != c || j != deals.bailJailed) return;
    // An acceptance must take exactly what the jailed player offered.
    if (m.rawLength() >= 2 && (!deals.counterOffered || amountsAt(m, 1) != deals.counterOffer)) return;
    answerBail(server, c, j, m);
    --server.slots[static_cast<std::size_t>(c)].actionsLeft;
    deals.clearBail();
}

void _StatePlay::answerBail(Server& server, int payee, int jailed, Message& m) {
    if (m.rawLength() >= 2) {
        const int result = resolveBail(server, payee, jailed, amountsAt(m, 1));
        m.payload()[1] = static_cast<std::uint8_t>(result);
        server.broadcast(m);
        server.broadcastAllPlayerInfo();
    } else {
        server.send(payee, m);
        server.send(jailed, m);
    }
}

int _StatePlay::resolveBail(Server& server, int payeeIndex, int jailedIndex, const Amounts& a) {
    PlayerSlot& payee = server.slots[static_cast<std::size_t>(payeeIndex)];
    PlayerRecord& jailed = server.slots[static_cast<std::size_t>(jailedIndex)].record;
    if (!holdsAmounts(jailed, a) || !jailed.jailed || !anyPositive(a)) return -1;
    for (std::size_t k = 0; k < kResourceCount; ++k)
        if (payee.record.res[k] + a[k] > 255) return -1;
    for (std::size_t k = 0; k < kResourceCount; ++k) {
        jailed.res[k] = static_cast<std::uint8_t>(jailed.res[k] - a[k]);
        payee.record.res[k] = static_cast<std::uint8_t>(payee.record.res[k] + a[k]);
    }
    const auto roll = static_cast<float>(randInt(server.generator, 99) + 1);
    const float bust = server.rules.bailBustChance * 100.0f;
    if (bust > roll) {
        payee.record.jailed = 1;
        payee.actionsLeft = 1;
        return 0;
    }
    jailed.jailed = 0;
    return 1;
}

void _StatePlay::openConspiracy(Server& server, const Message& m) {
    const int c = server.current;
    const int b = m.at(0);
    const int t = m.at(1);
    if (b >= Palace || t >= server.count || server.slots[static_cast<std::size_t>(t)].record.bld[b] == 0) return;
    Deals& deals = server.deals;
    ConspiracyRecord& record = deals.conspiracy;
    record.clear();
    // Flags the proposal does not cover stay -1 and so count as invited.
    record.invited.fill(0xFF);
    record.initiator = static_cast<std::int8_t>(c);
    record.target = static_cast<std::uint8_t>(t);
    record.building = static_cast<std::uint8_t>(b);
    const int flags = std::clamp(m.rawLength() - 2, 0, kMaxPlayers);
    std::copy_n(m.payload() + 2, flags, record.invited.begin());
    record.invited[static_cast<std::size_t>(c)] = 1;
    deals.conspirator = c;
    const Message open = conspiracyFrame(MsgConspiracyOpen, record);
    for (int j = 0; j < server.count; ++j)
        if (record.invited[static_cast<std::size_t>(j)]) server.send(j, open);
}

void _StatePlay::pledge(Server& server, int i, const Message& m) {
    const Amounts a = amountsAt(m, 0);
    if (!holdsAmounts(server.slots[static_cast<std::size_t>(i)].record, a)) return;
    server.deals.conspiracy.pledges[static_cast<std::size_t>(i)] = a;
    server.broadcast(conspiracyFrame(MsgConspiracyPledge, server.deals.conspiracy));
}

void _StatePlay::declineConspiracy(Server& server, int i, const Message& m) {
    ConspiracyRecord& record = server.deals.conspiracy;
    if (record.initiator < 0 || !record.invited[static_cast<std::size_t>(i)]) return;
    if (m.at(0) == 0) {
        record.pledges[static_cast<std::size_t>(i)][0] = ConspiracyRecord::kDeclined;
        const Message update = conspiracyFrame(MsgConspiracyPledge, record);
        for (int j = 0; j < server.count; ++j)
            if (record.invited[static_cast<std::size_t>(j)]) server.send(j, update);
    }
    // Only the first decline is recorded and relayed.
    record.initiator = -1;
}

void _StatePlay::decideConspiracy(Server& server, const Message& m) {
    const int c = server.current;
    Deals& deals = server.deals;
    if (deals.conspirator != c) return;
    ConspiracyRecord& record = deals.conspiracy;
    const std::uint8_t d = m.at(0);
    if (d == 1) {
        // Only pledges that their players still hold count.
        std::vector<int> counted;
        for (int j = 0; j < server.count; ++j) {
            const Amounts& p = record.pledges[static_cast<std::size_t>(j)];
            if (record.pledged(j) && holdsAmounts(server.slots[static_cast<std::size_t>(j)].record, p))
                counted.push_back(j);
        }
        if (counted.size() < 2) return;
        const int b = record.building;
        const int t = record.target;
        if (b >= Palace || t >= server.count) return;
        PlayerRecord& target = server.slots[static_cast<std::size_t>(t)].record;
        if (target.bld[static_cast<std::size_t>(b)] == 0) return;
        const Rules& rules = server.rules;
        if (rules.destroyAny) {
            int total = 0;
            for (int j : counted) total += cashValue(rules, record.pledges[static_cast<std::size_t>(j)]);
            if (destroyValue(rules, b) > total) return;
        } else {
            const auto needs = destroyNeeds(rules, b);
            for (std::size_t k = 0; k < kResourceCount; ++k) {
                int sum = 0;
                for (int j : counted) sum += record.pledges[static_cast<std::size_t>(j)][k];
                if (sum < needs[k]) return;
            }
        }
        --target.bld[static_cast<std::size_t>(b)];
        for (int j : counted) {
            PlayerRecord& p = server.slots[static_cast<std::size_t>(j)].record;
            for (std::size_t k = 0; k < kResourceCount; ++k)
                p.res[k] = static_cast<std::uint8_t>(p.res[k] - record.pledges[static_cast<std::size_t>(j)][k]);
        }
        server.broadcastAllPlayerInfo();
    }
    Message decided = makeMessage(MsgConspiracyDecide);
    decided.bytes[1] = 1 + ConspiracyRecord::kSize;
    decided.payload()[0] = d;
    record.encode(decided.payload() + 1);
    server.broadcast(decided);
    --server.slots[static_cast<std::size_t>(c)].actionsLeft;
    // A conspiracy is over once decided: its pledges cannot be spent twice.
    deals.clearConspiracy();
}

}  // namespace tolvane::server
