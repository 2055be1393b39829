// The bot's turn: rate, choose, carry out one action, and wait for the
// server's answer before deciding again.
#include "decision.h"

#include <algorithm>

#include "bot.h"
#include "frames.h"

namespace tolvane::bot {

namespace {

// The players a peek reveals: `looks` times the best peek rating (the later
// player on a tie), each spent once chosen.
std::vector<int> peekTargets(const Ratings& s, int playerCount, int looks) {
    // Works on a copy of the ratings, zeroing each pick. With ratings {0.2, 0.5, 0.5} and 2 looks
    // it picks player 2, then player 1. Once every rating is 0, the >= test picks the last player
    // again, so a player can appear twice.
    std::array<float, kMaxPlayers> rating = s.peekRating;
    std::vector<int> chosen;
    for (int i = 0; i < looks; ++i) {
        int best = 0;
        for (int p = 0; p < playerCount; ++p)
            if (rating[p] >= rating[best]) best = p;
        rating[best] = 0;
        chosen.push_back(best);
    }
    return chosen;
}

// Frames are equal when their sizes and every byte match.
bool sameFrame(const Message& a, const Message& b) {
    return a.size() == b.size() && std::equal(a.data(), a.data() + a.size(), b.data());
}

}  // namespace

// An entry keeps the frame together with the state it was sent in: the bot's own record, the
// auction, the actions left and the action flags.
RefusedRequests::Entry RefusedRequests::entryFor(const Message& frame, const GameModel& game) {
    return Entry{frame, game.own(), game.auction, game.actionsLeft, game.actionFlags};
}

bool RefusedRequests::Entry::matches(const Message& m, const GameModel& game) const {
    return sameFrame(frame, m) && own == game.own() && auction == game.auction && actionsLeft == game.actionsLeft &&
           actionFlags == game.actionFlags;
}

void RefusedRequests::sent(const Message& frame, const GameModel& game) { pending_ = entryFor(frame, game); }

// Any answer ends the pending request. If none of the recorded state changed, the request had no
// effect and is kept as refused. Past kMaxKept entries, the oldest is dropped.
void RefusedRequests::answered(const GameModel& game) {
    if (!pending_) return;
    if (pending_->matches(pending_->frame, game)) {
        if (refused_.size() >= kMaxKept) refused_.erase(refused_.begin());
        refused_.push_back(*pending_);
    }
    pending_.reset();
}

// Refusals hold only within a turn: a new turn forgets them and any pending request.
void RefusedRequests::turnStarted() {
    pending_.reset();
    refused_.clear();
}

// A frame counts as refused only while the state still matches its entry. The same frame after a
// change of holdings, auction, actions or flags may be sent again.
bool RefusedRequests::refused(const Message& frame, const GameModel& game) const {
    return std::any_of(refused_.begin(), refused_.end(), [&](const Entry& e) { return e.matches(frame, game); });
}

// Zeroes the rating of the plan's action so the next choice falls elsewhere. For bail and steal
// only the planned player's entry is cleared, and only when that player is in the table. A blind
// steal (resource -1) clears the kBlindSteal column.
void rateOut(Ratings& s, const ActionPlan& plan) {
    switch (plan.code) {
        case ActionCodeBuild:
            s.buildRating = 0;
            break;
        case ActionCodeBuy:
            s.buyRating = 0;
            break;
        case ActionCodeTrade:
            s.tradeRating = 0;
            break;
        case ActionCodeAuction:
            s.auctionRating = 0;
            break;
        case ActionCodePeek:
            s.peekRating.fill(0.0f);
            break;
        case ActionCodeConspire:
            s.conspireRating.fill(0.0f);
            break;
        case ActionCodeBail:
            if (GameModel::inTable(plan.player)) s.bailRating[plan.player] = 0;
            break;
        case ActionCodeSteal:
            if (GameModel::inTable(plan.player))
                s.stealRating[plan.player][plan.resource < 0 ? kBlindSteal : plan.resource] = 0;
            break;
        default:
            break;
    }
}

// A suffix is stripped only when something precedes it: "table2:flat" gives ("table2", Flat),
// while ":flat" alone stays the seat with Baseline::None.
std::pair<std::string_view, Baseline> parseSeat(std::string_view seat) {
    static constexpr std::pair<std::string_view, Baseline> kSuffixes[] = {{":flat", Baseline::Flat},
                                                                          {":random", Baseline::Random}};
    for (const auto& [suffix, baseline] : kSuffixes)
        if (seat.size() > suffix.size() && seat.ends_with(suffix))
            return {seat.substr(0, seat.size() - suffix.size()), baseline};
    return {seat, Baseline::None};
}

// Clears the ratings, lists the action kinds possible now and draws one of them, giving it rating
// 1. Ending the turn is always listed, so n is at least 1, and the eight kinds fit the array
// exactly. It returns the drawn building for Build so the caller can rebuild the basis for it, and
// -1 otherwise.
int rateAtRandom(const GameModel& g, const DecisionBasis& basis, Ratings& s, Mt19937& random) {
    s = Ratings{};
    const auto draw = [&](int n) { return static_cast<int>(randInt(random, static_cast<std::uint32_t>(n - 1))); };
    std::array<int, kBuildingCount> buildable{};
    int buildableCount = 0;
    for (int b = 0; b < kBuildingCount; ++b)
        if (buildCheck(g.rules, g.own(), static_cast<std::uint8_t>(b)) == BuildOk) buildable[buildableCount++] = b;
    int need = 0;
    // need is the list-price cost of the missing resources; Buy is offered only when cash covers
    // all of it.
    for (int r = 0; r < kResourceCount; ++r) need += basis.missing[r] * g.rules.price[r];
    const Amounts give = stockLessCost(basis);
    // A negative entry in stock less cost means a lack; Trade also needs composeTrade to find a
    // trade.
    const bool lacking = std::any_of(give.begin(), give.end(), [](std::int8_t n) { return n < 0; });
    std::array<int, kMaxPlayers> others{};
    std::array<int, kMaxPlayers> jailed{};
    int otherCount = 0;
    int jailedCount = 0;
    for (int p = 0; p < g.count(); ++p) {
        if (p == g.ownIndex) continue;
        others[otherCount++] = p;
        if (g.players[p].jailed) jailed[jailedCount++] = p;
    }

    std::array<int, 8> kinds{};
    int n = 0;
    kinds[n++] = ActionCodeEndTurn;
    if (buildableCount > 0) kinds[n++] = ActionCodeBuild;
    if (need > 0 && g.own().cash >= need) kinds[n++] = ActionCodeBuy;
    if ((g.actionFlags & ActionTrade) && lacking && composeTrade(g, give)) kinds[n++] = ActionCodeTrade;
    // Auction and Bail are offered only on the turn's first decision, matching when decisionStep
    // rates them.
    if (g.firstDecisionOfTurn && composeAuctionLot(g.rules, give, spareValue(g.rules, basis.spare)))
        kinds[n++] = ActionCodeAuction;
    if ((g.actionFlags & ActionSteal) && otherCount > 0) kinds[n++] = ActionCodeSteal;
    if ((g.actionFlags & ActionPeek) && g.own().bld[Tower] > 0 && otherCount > 0) kinds[n++] = ActionCodePeek;
    if (g.firstDecisionOfTurn && jailedCount > 0) kinds[n++] = ActionCodeBail;

    switch (kinds[static_cast<std::size_t>(draw(n))]) {
        case ActionCodeBuild:
            s.buildRating = 1;
            return buildable[static_cast<std::size_t>(draw(buildableCount))];
        case ActionCodeBuy:
            s.buyRating = 1;
            break;
        case ActionCodeTrade:
            s.tradeRating = 1;
            break;
        case ActionCodeAuction:
            s.auctionRating = 1;
            break;
        case ActionCodeSteal:
            // A random other player and a random choice among kStealChoices columns.
            s.stealRating[others[static_cast<std::size_t>(draw(otherCount))]][draw(kStealChoices)] = 1;
            break;
        case ActionCodePeek:
            // All others get rating 1, so peekTargets, which breaks ties toward the later player,
            // takes them from the last one down.
            for (int i = 0; i < otherCount; ++i) s.peekRating[others[i]] = 1;
            break;
        case ActionCodeBail:
            s.bailRating[jailed[static_cast<std::size_t>(draw(jailedCount))]] = 1;
            break;
        default:
            break;
    }
    return -1;
}

// Builds the plan for one action code: nothing when no actions are left or the code is not listed
// here. A trade or auction lot is composed again from the basis; if that fails, the plan has no
// frame. Bail and Conspire plans carry no frame here.
std::optional<ActionPlan> planAction(const GameModel& g, const DecisionBasis& basis, const Ratings& s, int code) {
    if (g.actionsLeft == 0) return std::nullopt;
    ActionPlan plan;
    plan.code = code;
    switch (code) {
        case ActionCodeBuild:
            plan.delay = DelayKind::Build;
            plan.frame = FrameBuilder(MsgBuild).byte(static_cast<std::uint8_t>(basis.chosenBuilding)).message();
            plan.logLine = "Building\n";
            return plan;
        case ActionCodeBuy:
            plan.delay = DelayKind::Buy;
            plan.frame = amountsFrame(MsgBuyResources, basis.missing);
            plan.logLine = "Buying\n";
            return plan;
        case ActionCodeTrade:
            plan.delay = DelayKind::Trade;
            if (auto trade = composeTrade(g, stockLessCost(basis))) plan.frame = amountsFrame(MsgTrade, *trade);
            plan.logLine = "Trading\n";
            return plan;
        case ActionCodeAuction:
            plan.delay = DelayKind::Auction;
            if (auto lot = composeAuctionLot(g.rules, stockLessCost(basis), spareValue(g.rules, basis.spare)))
                plan.frame = amountsFrame(MsgAuctionOpen, *lot);
            plan.logLine = "Auctioning\n";
            return plan;
        case ActionCodeBail:
            plan.delay = DelayKind::Bail;
            plan.player = bestBail(s, g.count());
            plan.logLine = "Bailing\n";
            return plan;
        case ActionCodeSteal: {
            plan.delay = DelayKind::Steal;
            const auto [p, choice] = bestSteal(s, g.count());
            plan.player = p;
            // Resource -1 marks a blind steal and travels as a signed byte before the target
            // player.
            plan.resource = choice == kBlindSteal ? -1 : choice;
            plan.frame = FrameBuilder(MsgSteal).signedByte(plan.resource).byte(static_cast<std::uint8_t>(p)).message();
            plan.logLine = "Stealing\n";
            return plan;
        }
        case ActionCodePeek: {
            plan.delay = DelayKind::Peek;
            // looks is the number of towers times watchPerTower (read as a signed byte), capped at
            // the player count. For example, 2 towers, 1 per tower and 4 players give 2 looks.
            const int looks =
                std::min<int>(g.own().bld[Tower] * static_cast<std::int8_t>(g.rules.watchPerTower), g.count());
            plan.peeked = peekTargets(s, g.count(), looks);
            plan.frame = FrameBuilder(MsgPeek).message();
            plan.logLine = "Peeking\n";
            return plan;
        }
        case ActionCodeConspire:
            plan.delay = DelayKind::Conspire;
            plan.logLine = "Conspiring\n";
            plan.endsTurn = true;
            return plan;
        default:
            return std::nullopt;
    }
}

void _StatePlay::update() { bot_.decisionStep(); }

// Returns at once while a reply is awaited, outside the bot's turn, or after it ended its turn.
// Otherwise it rates and carries out at most one action; when none is taken, it sends MsgEndTurn
// and marks the turn ended.
void Bot::decisionStep() {
    GameModel& g = model;
    if (g.awaitingReply || !g.ownTurn() || g.ownTurnEnded) return;
    // Only a frame about another deal can bring the bot here with its own
    // auction still open: it goes back to closing it.
    if (g.ownAuctionOpen) {
        changeState(stateAuctionWait);
        return;
    }
    bool taken = false;
    if (g.actionsLeft > 0) {
        if (log().enabled()) log().write("\n\nAction Ratings:\n");
        pause(DelayKind::Decision);
        // bend is set only without a baseline and is passed to both the basis and the ratings.
        const bool bend = setup_.baseline == Baseline::None;
        basis = decisionBasis(g, engine, log(), bend);
        RatingContext c{g, basis, ratings, engine, log(), bend};
        rateBuild(c);
        rateSteal(c);
        rateBuy(c);
        rateTrade(c);
        if (g.firstDecisionOfTurn) {
            rateBail(c);
            ratePeek(c);
            rateConspire(c);
            rateAuction(c);
        }
        if (setup_.baseline == Baseline::Random) {
            // The random source is seeded from the setup's choiceSeed on first use and then kept,
            // so the draws continue across decisions.
            if (!choiceRandom_) choiceRandom_.emplace(setup_.choiceSeed);
            // rateAtRandom clears the ratings just computed and sets its own; a drawn building
            // replaces the basis.
            if (const int b = rateAtRandom(g, basis, ratings, *choiceRandom_); b >= 0) basis = basisFor(g, b);
        }
        taken = carryOut(nextPlan());
    }
    // Cleared after the first pass, so bail, peek, conspire and auction are rated only once per
    // turn.
    g.firstDecisionOfTurn = false;
    if (!taken) {
        sendRequest(FrameBuilder(MsgEndTurn));
        g.ownTurnEnded = true;
    }
}

std::optional<ActionPlan> Bot::nextPlan() {
    // Each pass rates out the best action left, so the loop ends.
    for (;;) {
        // A plan is skipped when its frame matches one refused in the current state or when it
        // ends the turn. A plan without a frame is never taken as refused.
        std::optional<ActionPlan> plan = planAction(model, basis, ratings, chooseAction(ratings, model.count()));
        if (!plan) return std::nullopt;
        const bool refused = plan->frame && refused_.refused(*plan->frame, model);
        if (!refused && !plan->endsTurn) return plan;
        rateOut(ratings, *plan);
    }
}

bool Bot::carryOut(const std::optional<ActionPlan>& plan) {
    // No plan means no action taken, and decisionStep then ends the turn.
    if (!plan) return false;
    pause(plan->delay);
    perform(*plan);
    log().write(plan->logLine);
    return !plan->endsTurn;
}

void Bot::perform(const ActionPlan& plan) {
    GameModel& g = model;
    Ratings& s = ratings;
    // The bookkeeping of the action first, then its frame.
    switch (plan.code) {
        case ActionCodeAuction:
            s.auctionRating = 0;
            break;
        case ActionCodeBail:
            startBailDeal(plan.player);
            s.bailRating[plan.player] = 0;
            break;
        case ActionCodeSteal:
            engine.appraiseStealAttempt(view(), plan.player, plan.resource);
            break;
        case ActionCodePeek:
            // The peek shows these players' holdings: the estimates take over what their records say.
            for (int p : plan.peeked) {
                s.peekRating[p] = 0;
                for (int r = 0; r < kResourceCount; ++r)
                    g.resourceBelief[p][r] = static_cast<std::int8_t>(std::min<int>(g.players[p].res[r], 127));
            }
            break;
        case ActionCodeConspire:
            // Only the ratings of the players at the table are cleared.
            std::fill_n(s.conspireRating.begin(), g.count(), 0.0f);
            break;
        default:
            break;
    }
    if (plan.frame) {
        // The request is noted as pending before it is sent, so the answer can tell whether it
        // changed anything.
        refused_.sent(*plan.frame, g);
        sendRequest(*plan.frame);
    }
}

}  // namespace tolvane::bot
