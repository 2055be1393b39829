// How every message the server sends changes the bot's game copy, which
// state it leads to and which game events go to the character's appraisal.
#include <algorithm>

#include "bot.h"

namespace tolvane::bot {

namespace {

Amounts amountsFrom(const Message& m, int offset, const Amounts& previous) {
    Amounts a = previous;
    const int n = std::clamp(m.length() - offset, 0, kResourceCount);
    for (int i = 0; i < n; ++i) a[i] = m.signedAt(offset + i);
    return a;
}

}  // namespace

void Bot::handleCommonMessage(const Message& m) {
    GameModel& g = model;
    switch (m.type()) {
        case MsgPlayerInfo: {
            g.playerCount = m.at(0);
            const int index = m.at(1);
            if (GameModel::inTable(index)) overlayRecord(g.players[index], m.payload() + 2, m.length() - 2);
            const int last = g.count() - 1;
            if (g.characterPending && last >= 0 && !g.players[last].nameView().empty()) {
                const auto players = std::span<const PlayerRecord>(g.players.data(), g.count());
                if (auto name = engine.chooseCharacter(players, g.ownIndex, setup_.folder / "bots")) {
                    std::vector<std::uint8_t> payload(name->begin(), name->end());
                    payload.push_back(0);
                    sendMessage(MsgName, payload);
                    sendMessage(MsgReady, {1});
                    g.characterPending = false;
                }
            }
            break;
        }
        case MsgGameStart:
            changeState(statePlay);
            for (int p = 0; p < g.count(); ++p) engine.relationFor(g.players[p].nameView());
            break;
        case MsgTurnStart:
            g.bailTried.fill(false);
            g.auctionClosedThisTurn = false;
            g.currentPlayer = m.at(0);
            if (g.currentPlayer == g.ownIndex) g.firstDecisionOfTurn = true;
            engine.updateEmotions(1.0f);
            break;
        case MsgYourIndex:
            if (GameModel::inTable(m.at(0))) g.ownIndex = m.at(0);
            break;
        case MsgRules:
            overlayRecord(g.rules, m.payload(), m.length());
            keepRulesInRange(g.rules);
            break;
        case MsgActions:
            g.actionFlags = m.at(0);
            g.actionsLeft = m.at(1);
            g.awaitingReply = false;
            break;
        case MsgGameOver:
            changeState(stateResult);
            saveCharacter();
            break;
        case MsgLobby:
            changeState(stateLobby);
            break;
        default:
            break;
    }
}

void Bot::handlePlayMessage(const Message& m) {
    GameModel& g = model;
    const int current = g.currentPlayer;
    switch (m.type()) {
        case MsgBuild: {
            const int b = m.at(0);
            engine.appraiseBuilding(view(), current, b);
            if (b < kBuildingCount)
                for (int r = 0; r < kResourceCount; ++r) g.subtractBelief(current, r, g.rules.cost[b][r]);
            break;
        }
        case MsgAuctionOpen:
            overlayRecord(g.auction, m.payload(), m.length());
            if (g.auction.auctioneer == static_cast<std::int8_t>(g.ownIndex))
                changeState(stateAuctionWait);
            else
                changeState(stateAuctionOffer);
            g.awaitingReply = false;
            break;
        case MsgAuctionBid: {
            AuctionRecord fresh = g.auction;
            overlayRecord(fresh, m.payload(), m.length());
            if (g.auction.auctioneer == static_cast<std::int8_t>(g.ownIndex)) {
                g.awaitingReply = false;
                stateAuctionWait.bidArrived = true;
                engine.appraiseAuctionBids(view(), g.auction, fresh);
            }
            g.auction = fresh;
            for (int p = 0; p < g.count(); ++p)
                for (int r = 0; r < kResourceCount; ++r)
                    if (g.auction.offers[p][r] > 0) g.raiseBelief(p, r, g.auction.offers[p][r]);
            break;
        }
        case MsgAuctionClose: {
            const int w = m.signedAt(0);
            if (w >= 0 && GameModel::inTable(w) && GameModel::inTable(current)) {
                for (int r = 0; r < kResourceCount; ++r) {
                    const int lot = g.auction.offers[current][r];
                    const int bid = g.auction.offers[w][r];
                    if (lot > 0) {
                        g.subtractBelief(current, r, lot);
                        g.addBelief(w, r, lot);
                    }
                    if (bid > 0) {
                        g.subtractBelief(w, r, bid);
                        g.addBelief(current, r, bid);
                    }
                }
                if (w == g.ownIndex) engine.appraiseAuctionWon(view(), g.auction);
            }
            changeState(statePlay);
            g.awaitingReply = false;
            break;
        }
        case MsgSteal: {
            const int resource = m.at(0);
            const int victim = m.at(1);
            const int result = m.signedAt(2);
            engine.appraiseTheft(view(), current, victim, resource, result);
            if (result == 1 && resource < kResourceCount) {
                g.addBelief(current, resource, 1);
                g.subtractBelief(victim, resource, 1);
            }
            break;
        }
        case MsgBailOffer: {
            if (!isCurrentState(stateBailOffer)) changeState(stateBailOffer);
            _StateBailOffer& s = stateBailOffer;
            s.requester = m.at(0);
            s.asked = amountsFrom(m, 1, s.asked);
            s.offerArrived = true;
            s.counterSent = false;
            engine.appraiseBailOffer(view(), g.ownIndex, s.requester, s.asked);
            break;
        }
        case MsgCounterOffer: {
            stateBail.counterOffer = amountsFrom(m, 1, stateBail.counterOffer);
            stateBail.offerArrived = true;
            // Jailed, the bot hears an offer for its own freedom; otherwise the
            // answer of the player it offered bail to.
            if (isCurrentState(stateBailOffer))
                engine.appraiseBailOffer(view(), g.ownIndex, m.at(0), stateBail.counterOffer);
            else
                engine.appraiseBailOffer(view(), stateBail.target, g.ownIndex, stateBail.counterOffer);
            break;
        }
        case MsgBailAnswer:
            if (isCurrentState(stateBailOffer)) {
                const _StateBailOffer& s = stateBailOffer;
                engine.appraiseBailEnd(view(), m.length() >= 2, g.ownIndex, s.counterSent ? s.counter : s.asked);
            }
            changeState(statePlay);
            g.awaitingReply = false;
            break;
        case MsgConspiracyOpen:
            overlayRecord(g.conspiracy, m.payload(), m.length());
            changeState(stateConspireOffer);
            g.awaitingReply = false;
            break;
        case MsgConspiracyPledge:
            overlayRecord(g.conspiracy, m.payload(), m.length());
            g.awaitingReply = false;
            break;
        case MsgConspiracyDecide:
            changeState(statePlay);
            overlayRecord(g.conspiracy, m.payload() + 1, m.length() - 1);
            if (m.at(0) != 0) {
                engine.appraiseConspiracy(view(), g.conspiracy);
                for (int p = 0; p < g.count(); ++p)
                    for (int r = 0; r < kResourceCount; ++r)
                        if (g.conspiracy.pledges[p][r] > 0) g.subtractBelief(p, r, g.conspiracy.pledges[p][r]);
            }
            g.awaitingReply = false;
            break;
        default:
            handleCommonMessage(m);
            break;
    }
}

void _StatePlay::receive() {
    bot_.pump([this](const Message& m) { bot_.handlePlayMessage(m); });
}

}  // namespace tolvane::bot
