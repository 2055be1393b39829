// The bot's copy of the game: what the server published about every player,
// the rules, the open auction and conspiracy, the turn flags, and the bot's own
// estimate of what each player holds (resourceBelief).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "protocol.h"
#include "records.h"
#include "rules.h"

namespace tolvane::bot {

inline constexpr std::int8_t kNoBelief = -1;

// Belief arithmetic. Entries are signed bytes; -1 means "no estimate".
// Subtracting below zero forgets the estimate; adding counts a missing
// estimate as zero; raising keeps the larger value. Inline: the handlers of
// every auction record and action run them per player and resource.
inline std::int8_t clampBelief(int v) { return static_cast<std::int8_t>(std::clamp(v, -128, 127)); }

inline std::int8_t beliefSubtract(std::int8_t entry, int n) {
    if (entry < 0) return kNoBelief;
    const int r = entry - n;
    return r < 0 ? kNoBelief : clampBelief(r);
}

inline std::int8_t beliefAdd(std::int8_t entry, int n) {
    const int base = entry < 0 ? 0 : entry;
    return clampBelief(base + n);
}

inline std::int8_t beliefRaise(std::int8_t entry, int n) { return entry < n ? clampBelief(n) : entry; }

// Every field is as the server last said, unless its comment says otherwise.
// Player indices index the tables below; only the first count() are in use.
struct GameModel {
    // Players at the table (MsgPlayerInfo); may exceed the tables, see count().
    std::uint8_t playerCount = 0;
    // Whose turn it is (MsgTurnStart); not range-checked, so it may name no one.
    std::uint8_t currentPlayer = 0;
    // The bot's own index (MsgYourIndex); always inside the tables.
    std::uint8_t ownIndex = 0;
    std::array<PlayerRecord, kMaxPlayers> players{};
    Rules rules{};
    // The auction and the conspiracy under way, or the last ones.
    AuctionRecord auction;
    ConspiracyRecord conspiracy;
    // Bits of the actions the server allows the bot now (ActionSteal ... in
    // protocol.h), and how many actions its turn has left (MsgActions).
    std::uint8_t actionFlags = 0;
    std::uint8_t actionsLeft = 0;
    // Set by the bot when it has sent something the server answers: it then
    // neither decides nor bids again until the answer clears it. A bid or a
    // pledge is answered by the negotiation's record; a request of the
    // current player (an action, a close, a bail answer, the end of the
    // turn) only by MsgActions, which the server sends after the records the
    // request changed, for every request, also a refused one.
    bool awaitingReply = false;
    // The reply awaited answers a request the bot sent (not the actions the
    // server sends unasked after a jailed player answered the bot's bail).
    bool requestSent = false;
    // The bot's own auction is open: opened, and neither closed nor ended
    // with the turn. The bot takes no other action meanwhile.
    bool ownAuctionOpen = false;
    // The bot's own turn is over as far as it knows: it sent MsgEndTurn, or
    // the answer to its request said no action is left (the server then ends
    // the turn itself). It decides nothing more until a turn of its own starts: a
    // request sent in the moment before the next MsgTurnStart arrives would
    // reach the server in someone else's turn, or end a fresh turn of its
    // own when the next player is skipped for being in jail.
    bool ownTurnEnded = false;
    // The next decision is the first of the bot's turn: only that one rates
    // bail, peek, conspiracy and auction.
    bool firstDecisionOfTurn = true;
    // The bot has closed its own auction this turn; it closes only once.
    bool auctionClosedThisTurn = false;
    // Per player: the bot's bail offer was refused or given up this turn, so
    // it is not offered again before the next turn starts.
    std::array<bool, kMaxPlayers> bailTried{};
    // No character chosen yet: one is chosen in the lobby once every player
    // record carries a name.
    bool characterPending = true;
    // Per player and resource: how many the bot believes that player holds,
    // or kNoBelief. Kept up to date from the actions the bot sees.
    std::array<Amounts, kMaxPlayers> resourceBelief{};

    GameModel() { forgetBeliefs(); }
    void forgetBeliefs();

    // Players the tables can hold: playerCount, never more than 8.
    int count() const { return playerCount < kMaxPlayers ? playerCount : kMaxPlayers; }
    static bool inTable(int index) { return index >= 0 && index < kMaxPlayers; }
    bool ownTurn() const { return currentPlayer == ownIndex; }
    const PlayerRecord& own() const { return players[ownIndex % kMaxPlayers]; }

    // A negotiation record arrived: it answers a bid or a pledge, never a
    // request of the current player.
    void recordArrived() {
        if (!ownTurn()) awaitingReply = false;
    }

    // Players outside the tables are ignored.
    void subtractBelief(int player, int resource, int n) {
        if (inTable(player)) resourceBelief[player][resource] = beliefSubtract(resourceBelief[player][resource], n);
    }
    void addBelief(int player, int resource, int n) {
        if (inTable(player)) resourceBelief[player][resource] = beliefAdd(resourceBelief[player][resource], n);
    }
    void raiseBelief(int player, int resource, int n) {
        if (inTable(player)) resourceBelief[player][resource] = beliefRaise(resourceBelief[player][resource], n);
    }
};

// Rule parameters from the network are trusted for their meaning, not for
// their range: a number that is not finite, or so large that no formula could
// use it, is brought back into range (NaN counts as 0).
void keepRulesInRange(Rules& rules);

inline int totalBuildings(const PlayerRecord& p) {
    int sum = 0;
    for (auto b : p.bld) sum += b;
    return sum;
}

}  // namespace tolvane::bot
