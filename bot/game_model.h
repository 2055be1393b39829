// The bot's copy of the game: what the server published about every player,
// the rules, the open auction and conspiracy, the turn flags, and the bot's own
// estimate of what each player holds (resourceBelief).
#pragma once

#include <array>
#include <cstdint>

#include "protocol.h"
#include "records.h"
#include "rules.h"

namespace tolvane::bot {

inline constexpr std::int8_t kNoBelief = -1;

// Belief arithmetic. Entries are signed bytes; -1 means "no estimate".
// Subtracting below zero forgets the estimate; adding counts a missing
// estimate as zero; raising keeps the larger value.
std::int8_t beliefSubtract(std::int8_t entry, int n);
std::int8_t beliefAdd(std::int8_t entry, int n);
std::int8_t beliefRaise(std::int8_t entry, int n);

struct GameModel {
    std::uint8_t playerCount = 0;
    std::uint8_t currentPlayer = 0;
    std::uint8_t ownIndex = 0;
    std::array<PlayerRecord, kMaxPlayers> players{};
    Rules rules{};
    AuctionRecord auction;
    ConspiracyRecord conspiracy;
    std::uint8_t actionFlags = 0;
    std::uint8_t actionsLeft = 0;
    bool awaitingReply = false;
    bool firstDecisionOfTurn = true;
    bool auctionClosedThisTurn = false;
    std::array<bool, kMaxPlayers> bailTried{};
    bool characterPending = true;
    std::array<Amounts, kMaxPlayers> resourceBelief{};

    GameModel() { forgetBeliefs(); }
    void forgetBeliefs();

    // Players the tables can hold: playerCount, never more than 8.
    int count() const { return playerCount < kMaxPlayers ? playerCount : kMaxPlayers; }
    static bool inTable(int index) { return index >= 0 && index < kMaxPlayers; }
    bool ownTurn() const { return currentPlayer == ownIndex; }
    const PlayerRecord& own() const { return players[ownIndex % kMaxPlayers]; }

    void subtractBelief(int player, int resource, int n);
    void addBelief(int player, int resource, int n);
    void raiseBelief(int player, int resource, int n);
};

// Rule parameters from the network are trusted for their meaning, not for
// their range: a number that is not finite, or so large that no formula could
// use it, is brought back into range (NaN counts as 0).
void keepRulesInRange(Rules& rules);

int totalBuildings(const PlayerRecord& p);

}  // namespace tolvane::bot
