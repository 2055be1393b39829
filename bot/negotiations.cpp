// The bot's side of the negotiated actions: its own auctions and bail offers,
// bids in other players' auctions, answers to bail offers while jailed, and
// pledges in conspiracies it is invited to. Waiting periods are measured on
// the clock while messages keep being read.
#include <algorithm>
#include <cmath>

#include "bot.h"
#include "budget.h"
#include "frames.h"

namespace tolvane::bot {

namespace {

// One waiting period ends when its time is up; the next one starts then.
bool periodOver(Clock& clock, std::uint32_t& periodStart) {
    // The next period starts from the moment this one was found to be over, not from its planned
    // end, so a period noticed late does not shorten the one after it.
    const std::uint32_t now = clock.nowMs();
    if (elapsedMs(periodStart, now) < kWaitPeriodMs) return false;
    periodStart = now;
    return true;
}

// Truncation toward zero; values beyond any count the game holds saturate.
int truncToInt(float x) {
    // NaN gives 0, and clamping first keeps the cast in range: 2.7 gives 2, -2.7 gives -2, and 3e9
    // gives 1000000000.
    if (std::isnan(x)) return 0;
    return static_cast<int>(std::trunc(std::clamp(x, -1.0e9f, 1.0e9f)));
}

}  // namespace

// ---- The bot's own auction ----

void _StateAuctionWait::enter() {
    // The rounds are counted down by update through periodOver, and onAuctionBid sets bidArrived
    // when a new record of the bot's own auction comes in.
    waitRounds = kAuctionWaitRounds;
    bidArrived = false;
    periodStart = bot_.clock().nowMs();
}

void _StateAuctionWait::update() {
    GameModel& g = game();
    // Once a close request has gone out, update does nothing until onTurnStart clears this flag.
    if (g.auctionClosedThisTurn) return;
    const int own = g.ownIndex;
    if (!bidArrived) {
        if (waitRounds > 0) {
            if (periodOver(bot_.clock(), periodStart)) --waitRounds;
            return;
        }
        const int lotValue = offeredValue(g.rules, g.auction.offers[own]);
        int winner = -1;
        int winnerValue = 0;
        float winnerLiking = 0;
        // Bidders whose first offered amount is negative are skipped. Among the rest, the higher
        // cash value wins, and equal values go to the better-liked player. A first candidate worth
        // 0 is taken only if the bot likes that player.
        for (int i = 0; i < g.count(); ++i) {
            if (i == own || g.auction.offers[i][0] < 0) continue;
            const int bidValue = cashValue(g.rules, g.auction.offers[i]);
            const float liking = bot_.likingOfPlayer(i);
            // A bid is dropped when the lot is worth more than the bid plus the weighted liking.
            // For example, with a lot worth 10, a bid worth 8 stays only if kLikingCashWeight
            // times liking is at least 2.
            if (static_cast<float>(lotValue) > kLikingCashWeight * liking + static_cast<float>(bidValue)) continue;
            bool take;
            if (winner < 0)
                take = bidValue > 0 || (bidValue == 0 && liking > 0);
            else
                take = bidValue > winnerValue || (bidValue == winnerValue && liking > winnerLiking);
            if (take) {
                winner = i;
                winnerValue = bidValue;
                winnerLiking = liking;
            }
        }
        // Here winner is still -1 when no bid qualified, so the auction is closed without a buyer.
        bot_.sendRequest(FrameBuilder(MsgAuctionClose).signedByte(winner));
        g.auctionClosedThisTurn = true;
        return;
    }
    // An offer from another player that still holds a positive amount or -1 keeps the auction
    // open.
    bool goesOn = false;
    for (int i = 0; i < g.count(); ++i) {
        if (i == own) continue;
        for (auto amount : g.auction.offers[i])
            if (amount > 0 || amount == -1) goesOn = true;
    }
    if (goesOn) {
        // A live bid grants at least kRoundsAfterBid more periods, counted from now, without
        // cutting back rounds that are already left.
        waitRounds = std::max(waitRounds, kRoundsAfterBid);
        periodStart = bot_.clock().nowMs();
    } else {
        bot_.sendRequest(FrameBuilder(MsgAuctionClose).signedByte(-1));
        g.auctionClosedThisTurn = true;
        waitRounds = 0;
        engine().appraiseAuctionFail(bot_.view());
    }
    bidArrived = false;
}

// ---- Another player's auction ----

void _StateAuctionOffer::update() {
    // Most passes only wait for the answer to the last bid.
    if (!game().awaitingReply) bidOrPass();
}

// The pause comes before the bid is worked out. Every path sets awaitingReply, and update calls
// this method again only after onActions clears the flag.
void _StateAuctionOffer::bidOrPass() {
    GameModel& g = game();
    bot_.pause(DelayKind::AuctionOffer);
    const int auctioneer = g.auction.auctioneer;
    // If the auctioneer is outside the table, no bid is possible, so the bot only waits.
    if (!GameModel::inTable(auctioneer)) {
        g.awaitingReply = true;
        return;
    }
    const Amounts& lot = g.auction.offers[auctioneer];
    const Amounts balance = bot_.stockLessCost();  // positive: spare, negative: missing
    const Rules& rules = g.rules;
    const int lotValue = offeredValue(rules, lot);
    bool gives = false;
    bool wants = false;
    for (int r = 0; r < kResourceCount; ++r) {
        // The bot can pay if it has a spare of something the auctioneer asks for, or anything
        // spare when the rules buy in cash. It gains if it is missing something in the lot, or
        // anything when the rules sell in cash.
        if (balance[r] > 0 && (lot[r] < 0 || rules.buyInCash)) gives = true;
        if (balance[r] < 0 && (lot[r] > 0 || rules.sellInCash)) wants = true;
    }
    const Amounts& ownOffer = g.auction.offers[g.ownIndex];
    // If the bot would not both pay and gain, it passes, unless its standing offer already starts
    // with -2.
    if ((!gives || !wants) && ownOffer[0] != -2) {
        bot_.send(amountsFrame(MsgAuctionBid, {-2, 0, 0, 0}));
        g.awaitingReply = true;
        return;
    }
    // Subtracting the negated liking term raises the limit for a liked auctioneer. For example, a
    // lot worth 6 with a weighted liking of 2.5 gives truncToInt(-2.5) = -2, so the limit is 8.
    const int limit = lotValue - truncToInt(-kLikingCashWeight * bot_.likingOfPlayer(auctioneer));
    // Without "BuyInCash" only what the auctioneer asks for is bid.
    Amounts offered{};
    for (int r = 0; r < kResourceCount; ++r)
        if (rules.buyInCash || lot[r] < 0) offered[r] = static_cast<std::int8_t>(std::max<int>(balance[r], 0));
    bid = fillWithinBudget(rules, offered, limit).amounts;
    // An unchanged bid is not sent again, but the bot still waits, as after a sent one.
    if (bid != ownOffer) bot_.send(amountsFrame(MsgAuctionBid, bid));
    g.awaitingReply = true;
}

// ---- Bail offered by the bot ----

void Bot::startBailDeal(int p) {
    if (p < 0 || !GameModel::inTable(p)) return;
    // The ask is the target's expected draw value plus 1, less the weighted liking, and never
    // below 1. For example, a draw value of 3 and a weighted liking of 1.5 give 2.5.
    const float ask =
        std::max(1.0f, expectedDrawValue(model.rules, model.players[p]) + 1.0f - kLikingCashWeight * likingOfPlayer(p));
    const Amounts balance = stockLessCost();
    Amounts wanted{};
    for (int r = 0; r < kResourceCount; ++r) wanted[r] = static_cast<std::int8_t>(std::max<int>(0, -balance[r]));
    const BudgetFill price = fillWithinBudget(model.rules, wanted, ask);
    // Nothing is offered when the bot is missing nothing, or when the budget buys nothing.
    if (price.value <= 0) return;
    sendRequest(indexAndAmountsFrame(MsgBailOffer, p, price.amounts));
    changeState(stateBail);
    stateBail.target = static_cast<std::uint8_t>(p);
    stateBail.waitRounds = kBailWaitRounds;
    stateBail.periodStart = clock_.nowMs();
    stateBail.offerArrived = false;
    stateBail.answered = false;
}

void _StateBail::update() {
    GameModel& g = game();
    // Reducing the target modulo kMaxPlayers keeps the index inside bailTried. A deal already
    // tried this turn returns the bot to play.
    if (g.bailTried[target % kMaxPlayers]) {
        bot_.changeState(bot_.statePlay);
        return;
    }
    if (!offerArrived) {
        if (waitRounds > 0) {
            if (periodOver(bot_.clock(), periodStart)) --waitRounds;
            return;
        }
        // When the wait runs out, the bot sends an answer with no amounts. The answered flag lets
        // onBailAnswer recognise this answer as the bot's own.
        bot_.sendRequest(FrameBuilder(MsgBailAnswer).byte(target));
        g.bailTried[target % kMaxPlayers] = true;
        answered = true;
        return;
    }
    const Amounts balance = bot_.stockLessCost();  // positive: spare, negative: missing
    const int offered = offeredValue(g.rules, counterOffer);
    bool useful = false;
    for (int r = 0; r < kResourceCount; ++r)
        if (balance[r] < 0 && counterOffer[r] > 0) useful = true;
    // The counter offer must be worth more than want. For example, a draw value of 4 less a
    // weighted liking of 1 gives want 3, which becomes 4 if the offer covers nothing the bot is
    // missing.
    float want = GameModel::inTable(target)
                     ? expectedDrawValue(g.rules, g.players[target]) - kLikingCashWeight * bot_.likingOfPlayer(target)
                     : 0.0f;
    if (want < 0) want = 1;
    if (!useful) want += 1;
    offerArrived = false;
    // A counter that falls short only clears offerArrived, so the remaining wait rounds keep
    // running and then end the deal.
    if (want < static_cast<float>(offered)) {
        // The acceptance is a request like any other: nothing else is done
        // before the server has answered it.
        bot_.sendRequest(indexAndAmountsFrame(MsgBailAnswer, target, counterOffer));
        answered = true;
        bot_.changeState(bot_.statePlay);
    }
}

// ---- Bail offered to the jailed bot ----

void _StateBailOffer::update() {
    if (!offerArrived) return;
    GameModel& g = game();
    const Rules& rules = g.rules;
    const Amounts balance = bot_.stockLessCost();  // positive: spare, negative: missing
    const int askedValue = cashValue(rules, asked);
    const int balanceValue = offeredValue(rules, balance);
    bool tight = false;
    for (int r = 0; r < kResourceCount; ++r)
        if (balance[r] <= asked[r]) tight = true;
    const float drawValue = expectedDrawValue(rules, g.own());
    const float liking = bot_.likingOfPlayer(requester);
    const float worth = drawValue + kLikingCashWeight * liking;
    const bool tooMuch = static_cast<float>(askedValue) > worth || tight;
    offerArrived = false;
    // With nothing of value to spare, the bot refuses, sending only the requester.
    if (balanceValue <= 0) {
        bot_.send(FrameBuilder(MsgBailAnswer).byte(requester));
        return;
    }
    if (!tooMuch) {
        bot_.send(indexAndAmountsFrame(MsgBailAnswer, requester, asked));
        return;
    }
    // Liking lowers this limit, whereas it raises worth above. The counter pays at most what was
    // asked and what is spare for each resource.
    const float limit = drawValue - kLikingCashWeight * liking;
    Amounts payable{};
    for (int r = 0; r < kResourceCount; ++r)
        payable[r] = static_cast<std::int8_t>(std::max<int>(0, std::min<int>(asked[r], balance[r])));
    const BudgetFill fill = fillWithinBudget(rules, payable, limit);
    counter = fill.amounts;
    if (fill.value == 0) {
        bot_.send(FrameBuilder(MsgBailAnswer).byte(requester));
    } else {
        bot_.send(indexAndAmountsFrame(MsgCounterOffer, requester, counter));
        // counterSent tells onBailAnswer to appraise the end of the deal against the counter
        // rather than the original ask.
        counterSent = true;
    }
}

// ---- Conspiracies the bot is invited to ----

void _StateConspireOffer::enter() { pledge = {}; }

void _StateConspireOffer::update() {
    GameModel& g = game();
    if (g.awaitingReply) return;
    const ConspiracyRecord& plot = g.conspiracy;
    // If the pledges still match what the bot last saw with its own pledge in place, nothing has
    // changed, so it waits.
    if (pledgeSnapshot == plot.pledges) {
        g.awaitingReply = true;
        return;
    }
    const int own = g.ownIndex;
    const int target = plot.target;
    const int targetBuildings = GameModel::inTable(target) ? totalBuildings(g.players[target]) : 0;
    // A positive t declines the invitation. For example, a target with 5 buildings, a liking term
    // of -1 and 3 buildings of the bot's own give t = 1, which declines; a liking term of -3 gives
    // -1, which pledges.
    const int t =
        targetBuildings + truncToInt(kLikingBuildingWeight * bot_.likingOfPlayer(target)) - totalBuildings(g.own());
    // Nobody pledges to tear down their own building.
    if (t > 0 || target == own) {
        if (plot.pledges[own][0] != ConspiracyRecord::kDeclined) bot_.send(FrameBuilder(MsgConspiracyDecide).byte(0));
        g.awaitingReply = true;
        return;
    }
    const Rules& rules = g.rules;
    const Amounts balance = bot_.stockLessCost();  // positive: spare, negative: missing
    const int building = plot.building % kBuildingCount;
    std::array<int, kResourceCount> othersPledged{};
    for (int p = 0; p < kMaxPlayers; ++p) {
        if (p == own) continue;
        for (int r = 0; r < kResourceCount; ++r)
            if (plot.pledges[p][r] > 0) othersPledged[r] += plot.pledges[p][r];
    }
    pledge = {};
    // Under destroyAny, the bot fills its spare within the destroy value left after the others'
    // pledges at resource prices. Otherwise, for each resource it pledges the smaller of its spare
    // and what is still needed.
    if (rules.destroyAny) {
        int budget = destroyValue(rules, building);
        for (int r = 0; r < kResourceCount; ++r) budget -= othersPledged[r] * rules.price[r];
        Amounts spared{};
        for (int r = 0; r < kResourceCount; ++r) spared[r] = static_cast<std::int8_t>(std::max<int>(balance[r], 0));
        pledge = fillWithinBudget(rules, spared, budget).amounts;
    } else {
        const auto needs = destroyNeeds(rules, building);
        for (int r = 0; r < kResourceCount; ++r) {
            const int need = needs[r] - othersPledged[r];
            pledge[r] = static_cast<std::int8_t>(need > 0 && balance[r] > 0 ? std::min<int>(balance[r], need) : 0);
        }
    }
    bot_.send(amountsFrame(MsgConspiracyPledge, pledge));
    // The snapshot holds the bot's own pledge in place, so an echo of this pledge is not answered
    // again.
    pledgeSnapshot = plot.pledges;
    pledgeSnapshot[own] = pledge;
    g.awaitingReply = true;
}

}  // namespace tolvane::bot
