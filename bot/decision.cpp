// The bot's turn: rate, choose, carry out one action, and wait for the
// server's answer before deciding again.
#include <algorithm>

#include "bot.h"

namespace tolvane::bot {

void _StatePlay::update() { bot_.decisionStep(); }

void Bot::decisionStep() {
    GameModel& g = model;
    if (g.awaitingReply || !g.ownTurn()) return;
    bool taken = false;
    if (g.actionsLeft > 0) {
        log().printf("\n\nAction Ratings:\n");
        pause(DelayKind::Decision);
        RatingContext c{g, ratings, engine, log()};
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
        taken = carryOut(chooseAction(ratings, g.count()));
    }
    g.firstDecisionOfTurn = false;
    if (!taken) {
        sendMessage(MsgEndTurn);
        g.awaitingReply = true;
    }
}

bool Bot::carryOut(int code) {
    GameModel& g = model;
    Ratings& s = ratings;
    if (g.actionsLeft == 0 || code == ActionCodeEndTurn) return false;
    const PlayerRecord& own = g.own();
    const Amounts missing = spare();
    switch (code) {
        case ActionCodeBuild:
            pause(DelayKind::Build);
            sendMessage(MsgBuild, {static_cast<std::uint8_t>(s.chosenBuilding)});
            g.awaitingReply = true;
            log().printf("Building\n");
            return true;
        case ActionCodeBuy: {
            pause(DelayKind::Buy);
            Amounts buy{};
            for (int r = 0; r < kResourceCount; ++r)
                buy[r] = static_cast<std::int8_t>(missing[r] < 0 ? -missing[r] : 0);
            sendAmounts(MsgBuyResources, buy);
            g.awaitingReply = true;
            log().printf("Buying\n");
            return true;
        }
        case ActionCodeTrade:
            pause(DelayKind::Trade);
            if (auto trade = composeTrade(g, missing)) {
                sendAmounts(MsgTrade, *trade);
                g.awaitingReply = true;
            }
            log().printf("Trading\n");
            return true;
        case ActionCodeAuction:
            pause(DelayKind::Auction);
            if (auto lot = composeAuctionLot(g.rules, missing, surplusValue(g.rules, s.plan))) {
                sendAmounts(MsgAuctionOpen, *lot);
                g.awaitingReply = true;
            }
            s.auctionRating = 0;
            log().printf("Auctioning\n");
            return true;
        case ActionCodeBail: {
            pause(DelayKind::Bail);
            const int p = bestBail(s, g.count());
            startBailDeal(p);
            s.bailRating[p] = 0;
            log().printf("Bailing\n");
            return true;
        }
        case ActionCodeSteal: {
            pause(DelayKind::Steal);
            const auto [p, choice] = bestSteal(s, g.count());
            const int k = choice == kBlindSteal ? -1 : choice;
            const PlayerRecord& victim = g.players[p];
            float v = 0.2f;
            if (k >= 0) {
                v = g.rules.price[k] * 0.1f;
                if (g.rules.cost[s.chosenBuilding][k] > own.res[k]) v *= 1.5f;
            }
            Emotion hope;
            hope.reason = "Stealing";
            hope.type = Hope;
            hope.intensity = v * 0.001f * stealChance(g.rules, own, victim, k);
            engine.addProspect(hope);
            Emotion fear;
            fear.reason = "Stealing";
            fear.type = Fear;
            fear.intensity = bustedChance(g.rules, own, victim) * 0.007f;
            engine.addProspect(fear);
            sendMessage(MsgSteal,
                        {static_cast<std::uint8_t>(static_cast<std::int8_t>(k)), static_cast<std::uint8_t>(p)});
            g.awaitingReply = true;
            log().printf("Stealing\n");
            return true;
        }
        case ActionCodePeek: {
            pause(DelayKind::Peek);
            const int looks =
                std::min<int>(own.bld[Tower] * static_cast<std::int8_t>(g.rules.watchPerTower), g.count());
            for (int i = 0; i < looks; ++i) {
                int best = 0;
                for (int p = 0; p < g.count(); ++p)
                    if (s.peekRating[p] >= s.peekRating[best]) best = p;
                s.peekRating[best] = 0;
                for (int r = 0; r < kResourceCount; ++r)
                    g.resourceBelief[best][r] = static_cast<std::int8_t>(std::min<int>(g.players[best].res[r], 127));
            }
            sendMessage(MsgPeek);
            g.awaitingReply = true;
            log().printf("Peeking\n");
            return true;
        }
        case ActionCodeConspire:
            pause(DelayKind::Conspire);
            std::fill_n(s.conspireRating.begin(), g.count(), 0.0f);
            log().printf("Conspiring\n");
            return false;
        default:
            return false;
    }
}

}  // namespace tolvane::bot
