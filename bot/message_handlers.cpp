// How every message the server sends changes the bot's game copy, which
// state it leads to and which game events go to the character's appraisal.
// The pump hands over only frames whose payload holds what their type needs
// (common/messages.h), so the handlers read their fields without checking.
#include <algorithm>

#include "bot.h"
#include "frames.h"
#include "messages.h"
#include "text.h"

namespace tolvane::bot {

void Bot::handleCommonMessage(const Message& m) {
    switch (m.type()) {
        case MsgPlayerInfo:
            return onPlayerInfo(m);
        case MsgGameStart:
            return onGameStart(m);
        case MsgTurnStart:
            return onTurnStart(m);
        case MsgYourIndex:
            return onYourIndex(m);
        case MsgRules:
            return onRules(m);
        case MsgActions:
            return onActions(m);
        case MsgGameOver:
            return onGameOver(m);
        case MsgLobby:
            return onLobby(m);
        case MsgQueued:
            // A rejoin passes through the queue: its answer comes next.
            // Otherwise there is nothing to do but wait for the seat: the
            // observers say why.
            waitingNotice_ = waitingForASeat(m.at(0), m.at(1) != 0);
            notify([&](BotObserver& o) { o.queued(m.at(0), m.at(1) != 0); });
            return;
        case MsgRejoinToken: {
            RejoinToken token;
            std::copy_n(m.payload(), token.size(), token.begin());
            // All zeros: the rejoin asked for was refused.
            if (token == RejoinToken{})
                answerRejoin(false);
            else
                rejoinToken_ = token;
            return;
        }
        case MsgHallRefused:
            // Only the answer to the bot's own request ends it.
            if (!tableAsked_ || hallRefusal_) return;
            hallRefusal_ = m.at(0);
            notify([&](BotObserver& o) { o.hallRefused(setup_.table, m.at(0)); });
            closeLog();
            return;
        default:
            return;
    }
}

void Bot::handlePlayMessage(const Message& m) {
    switch (m.type()) {
        // Every action is followed by a record of each player: the most
        // frequent frame of a game goes to its handler with no second switch.
        case MsgPlayerInfo:
            return onPlayerInfo(m);
        case MsgBuild:
            return onBuild(m);
        case MsgAuctionOpen:
            return onAuctionOpen(m);
        case MsgAuctionBid:
            return onAuctionBid(m);
        case MsgAuctionClose:
            return onAuctionClose(m);
        case MsgSteal:
            return onSteal(m);
        case MsgBailOffer:
            return onBailOffer(m);
        case MsgCounterOffer:
            return onCounterOffer(m);
        case MsgBailAnswer:
            return onBailAnswer(m);
        case MsgConspiracyOpen:
            return onConspiracyOpen(m);
        case MsgConspiracyPledge:
            return onConspiracyPledge(m);
        case MsgConspiracyDecide:
            return onConspiracyDecide(m);
        default:
            return handleCommonMessage(m);
    }
}

void Bot::handleLobbyMessage(const Message& m) {
    if (hallGreetingDue_ && answerHallGreeting(m)) return;
    if (resumedInBatch_) return handlePlayMessage(m);
    handleCommonMessage(m);
}

void _StatePlay::receive() {
    bot_.pump([this](const Message& m) { bot_.handlePlayMessage(m); });
}

// ---- Lobby, turns and the end of a game ----

void Bot::onPlayerInfo(const Message& m) {
    GameModel& g = model;
    g.playerCount = m.at(0);
    const int index = m.at(1);
    if (GameModel::inTable(index)) g.players[index] = recordAt<PlayerRecord>(m, 2);
    const PlayerRecord* record = GameModel::inTable(index) ? &g.players[index] : nullptr;
    notify([&](BotObserver& o) { o.playerUpdated(m.at(0), index, record); });
    // The character is chosen once the last player's record carries a name,
    // so that it can differ from every name at the table.
    const int last = g.count() - 1;
    if (!g.characterPending || last < 0 || g.players[last].nameView().empty()) return;
    settleCharacter();
}

void Bot::settleCharacter() {
    GameModel& g = model;
    const std::filesystem::path bots = setup_.folder / "bots";
    std::optional<std::string> name;
    CharacterShortage shortage = CharacterShortage::None;
    if (setup_.character) {
        // The file of a character given by the driver is held like a chosen one.
        const bool saved = setup_.saveCharacter && !setup_.character->path.empty();
        if (!saved || engine.holdCharacterFile(setup_.character->path)) {
            engine.adoptCharacter(*setup_.character);
            name = engine.character().name;
        } else {
            shortage = CharacterShortage::AllHeld;
        }
    } else {
        const auto players = std::span<const PlayerRecord>(g.players.data(), g.count());
        name = engine.chooseCharacter(players, g.ownIndex, bots, setup_.saveCharacter);
        shortage = engine.shortage();
        if (!name && shortage == CharacterShortage::AllHeld && setup_.shareCharacters) {
            name = engine.chooseCharacter(players, g.ownIndex, bots, false);
            shortage = engine.shortage();
            sharedCharacter_ = name.has_value();
        }
    }
    if (name) {
        notify([&](BotObserver& o) { o.characterChosen(*name); });
        introduce();
        g.characterPending = false;
        characterNotice_.clear();
        return;
    }
    const std::string folder = printableText(bots.string());
    switch (shortage) {
        case CharacterShortage::AllNamesTaken:
            // Another player may yet rename: the next record is tried again.
            characterNotice_ = "waiting for a character: every free one in " + folder +
                               " bears the name of another player at the table";
            return;
        case CharacterShortage::NoFolder:
            characterNotice_ = "no character to play: " + folder + " cannot be listed";
            break;
        case CharacterShortage::AllHeld:
            characterNotice_ =
                setup_.character
                    ? "no character to play: " + printableText(setup_.character->name) + " is played by another bot"
                    : "no character to play: every character in " + folder + " is played by another bot";
            break;
        default:
            characterNotice_ = "no character to play: no file in " + folder +
                               " holds a character the server accepts (an XML \"character\" element named with 1 to " +
                               std::to_string(kNameFieldSize - 2) + " bytes)";
            break;
    }
    characterNotice_ += "; playing as \"" + printableText(g.own().nameView()) + "\", nothing is saved";
    send(FrameBuilder(MsgReady).byte(1));
    g.characterPending = false;
}

void Bot::onGameStart(const Message&) {
    if (rejoining_) {
        // The held seat is the bot's again: the game goes on from what was just sent.
        returning_ = false;
        greeted_ = true;
        resumedInBatch_ = true;
        answerRejoin(true);
    }
    changeState(statePlay);
    model.awaitingReply = false;
    model.requestSent = false;
    model.ownTurnEnded = false;
    model.ownAuctionOpen = false;
    notify([](BotObserver& o) { o.gameStarted(); });
    for (int p = 0; p < model.count(); ++p) engine.relationFor(model.players[p].nameView());
}

void Bot::onTurnStart(const Message& m) {
    GameModel& g = model;
    g.bailTried.fill(false);
    g.auctionClosedThisTurn = false;
    g.ownAuctionOpen = false;
    g.currentPlayer = m.at(0);
    refused_.turnStarted();
    notify([&](BotObserver& o) { o.turnStarted(m.at(0)); });
    if (g.currentPlayer == g.ownIndex) {
        g.firstDecisionOfTurn = true;
        g.ownTurnEnded = false;
    }
    engine.updateEmotions(1.0f);
}

void Bot::onYourIndex(const Message& m) {
    waitingNotice_.clear();
    notify([&](BotObserver& o) { o.seated(m.at(0)); });
    if (GameModel::inTable(m.at(0))) model.ownIndex = m.at(0);
}

void Bot::onRules(const Message& m) {
    model.rules = recordAt<Rules>(m);
    keepRulesInRange(model.rules);
}

void Bot::onActions(const Message& m) {
    GameModel& g = model;
    g.actionFlags = m.at(0);
    g.actionsLeft = m.at(1);
    // The answer to a request that used the last action: the server has ended
    // the turn. A turn that starts with no action, or whose last action a
    // jailed player's answer to its bail took, waits for MsgEndTurn.
    if (g.awaitingReply && g.requestSent && g.ownTurn() && g.actionsLeft == 0) g.ownTurnEnded = true;
    g.awaitingReply = false;
    g.requestSent = false;
    refused_.answered(g);
}

void Bot::onGameOver(const Message& m) {
    notify([&](BotObserver& o) { o.gameOver(m.at(0)); });
    changeState(stateResult);
    saveCharacter();
    engine.beginGame();
}

void Bot::onLobby(const Message&) {
    answerRejoin(false);
    resumedInBatch_ = false;
    notify([](BotObserver& o) { o.lobbyOpened(); });
    changeState(stateLobby);
    if (returning_) {
        // A newcomer again, already in character: it names itself at once.
        returning_ = false;
        if (!model.characterPending) introduce();
    } else if (greeted_ && !model.characterPending) {
        send(FrameBuilder(MsgReady).byte(1));
    }
    greeted_ = true;
}

void Bot::answerRejoin(bool seated) {
    if (!rejoining_) return;
    rejoining_ = false;
    if (!seated) engine.beginGame();  // the held game is lost: the next one is new
    notify([&](BotObserver& o) { o.rejoinAnswered(seated); });
}

// ---- Actions of the current player ----

void Bot::onBuild(const Message& m) {
    GameModel& g = model;
    const int current = g.currentPlayer;
    const int b = m.at(0);
    engine.appraiseBuilding(view(), current, b);
    if (b < kBuildingCount)
        for (int r = 0; r < kResourceCount; ++r) g.subtractBelief(current, r, g.rules.cost[b][r]);
}

void Bot::onSteal(const Message& m) {
    GameModel& g = model;
    const int current = g.currentPlayer;
    const int resource = m.at(0);
    const int victim = m.at(1);
    const int result = m.signedAt(2);
    engine.appraiseTheft(view(), current, victim, resource, result);
    if (result == 1 && resource < kResourceCount) {
        g.addBelief(current, resource, 1);
        g.subtractBelief(victim, resource, 1);
    }
}

// ---- Auctions ----

void Bot::onAuctionOpen(const Message& m) {
    GameModel& g = model;
    g.auction = recordAt<AuctionRecord>(m);
    g.ownAuctionOpen = g.auction.auctioneer == static_cast<std::int8_t>(g.ownIndex);
    if (g.ownAuctionOpen)
        changeState(stateAuctionWait);
    else
        changeState(stateAuctionOffer);
    g.recordArrived();
}

void Bot::onAuctionBid(const Message& m) {
    GameModel& g = model;
    if (g.auction.auctioneer == static_cast<std::int8_t>(g.ownIndex)) {
        // The bot's own auction: the engine weighs each bid against the one it replaces.
        const AuctionRecord fresh = recordAt<AuctionRecord>(m);
        g.recordArrived();
        stateAuctionWait.bidArrived = true;
        engine.appraiseAuctionBids(view(), g.auction, fresh);
        g.auction = fresh;
    } else {
        g.auction = recordAt<AuctionRecord>(m);
    }
    const int players = g.count();
    for (int p = 0; p < players; ++p)
        for (int r = 0; r < kResourceCount; ++r)
            if (const int offer = g.auction.offers[p][r]; offer > 0) g.raiseBelief(p, r, offer);
}

void Bot::onAuctionClose(const Message& m) {
    GameModel& g = model;
    const int current = g.currentPlayer;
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
    g.ownAuctionOpen = false;
    g.recordArrived();
}

// ---- Bail ----

void Bot::onBailOffer(const Message& m) {
    if (!isCurrentState(stateBailOffer)) changeState(stateBailOffer);
    _StateBailOffer& s = stateBailOffer;
    s.requester = m.at(0);
    s.asked = amountsAt(m, 1);
    s.offerArrived = true;
    s.counterSent = false;
    engine.appraiseBailOffer(view(), model.ownIndex, s.requester, s.asked);
}

void Bot::onCounterOffer(const Message& m) {
    stateBail.counterOffer = amountsAt(m, 1);
    stateBail.offerArrived = true;
    // Jailed, the bot hears an offer for its own freedom; otherwise the
    // answer of the player it offered bail to.
    if (isCurrentState(stateBailOffer))
        engine.appraiseBailOffer(view(), model.ownIndex, m.at(0), stateBail.counterOffer);
    else
        engine.appraiseBailOffer(view(), stateBail.target, model.ownIndex, stateBail.counterOffer);
}

void Bot::onBailAnswer(const Message& m) {
    GameModel& g = model;
    if (isCurrentState(stateBailOffer)) {
        const _StateBailOffer& s = stateBailOffer;
        engine.appraiseBailEnd(view(), bailAccepted(m), g.ownIndex, s.counterSent ? s.counter : s.asked);
    }
    // A jailed player's answer (the bot's own names the jailed player, a
    // deal ended by a leaver names nobody) makes the server send the current
    // player its actions, unasked: the bot waits for them too.
    const bool own = stateBail.answered && m.at(0) == stateBail.target;
    if (g.ownTurn() && m.signedAt(0) >= 0 && !own) g.awaitingReply = true;
    stateBail.answered = false;
    changeState(statePlay);
    g.recordArrived();
}

// ---- Conspiracies ----

void Bot::onConspiracyOpen(const Message& m) {
    model.conspiracy = recordAt<ConspiracyRecord>(m);
    changeState(stateConspireOffer);
    model.recordArrived();
}

void Bot::onConspiracyPledge(const Message& m) {
    model.conspiracy = recordAt<ConspiracyRecord>(m);
    model.recordArrived();
}

void Bot::onConspiracyDecide(const Message& m) {
    GameModel& g = model;
    changeState(statePlay);
    g.conspiracy = recordAt<ConspiracyRecord>(m, 1);
    if (m.at(0) != 0) {
        engine.appraiseConspiracy(view(), g.conspiracy);
        for (int p = 0; p < g.count(); ++p)
            for (int r = 0; r < kResourceCount; ++r)
                if (g.conspiracy.pledges[p][r] > 0) g.subtractBelief(p, r, g.conspiracy.pledges[p][r]);
    }
    g.recordArrived();
}

}  // namespace tolvane::bot
