// What the bot tells whoever watches it: the connection, its seat, who sits
// at the table, the character it plays, and how games begin, turn and end.
// The bot logic prints nothing itself; the program's log lines and the
// affect trace subscribe here, and tests record the calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hosts.h"
#include "records.h"

namespace tolvane::bot {

// Why a bot without a seat waits, in words: "waiting for a seat: a game is
// running, place 2 in the queue".
inline std::string waitingForASeat(int place, bool gameRunning) {
    return std::string("waiting for a seat: ") + (gameRunning ? "a game is running, " : "") + "place " +
           std::to_string(place) + " in the queue";
}

class BotObserver {
public:
    virtual ~BotObserver() = default;
    // One attempt to reach `host`; `connected` when the server accepted.
    virtual void connectAttempted(const HostEntry& /*host*/, bool /*connected*/) {}
    // The server seated the bot at `slot` (as received, not range-checked).
    virtual void seated(int /*slot*/) {}
    // A player's record arrived: the table now holds `count` players (as
    // received) and `record` is slot `slot`'s record as the bot keeps it, or
    // null for a slot beyond the bot's tables. Called before the bot acts on
    // it (a character chosen on this record is reported after).
    virtual void playerUpdated(int /*count*/, int /*slot*/, const PlayerRecord* /*record*/) {}
    // The bot names itself after the character `name` it plays.
    virtual void characterChosen(std::string_view /*name*/) {}
    // No seat could be given yet: the bot waits at `place` (1: the next) in
    // the server's queue, while a game runs when `gameRunning`.
    virtual void queued(int /*place*/, bool /*gameRunning*/) {}
    // The server opened the lobby (also after a game).
    virtual void lobbyOpened() {}
    // A game begins with the players seated now.
    virtual void gameStarted() {}
    // The turn of slot `player` (as received) began.
    virtual void turnStarted(int /*player*/) {}
    // The game is over, won by slot `winner` (as received).
    virtual void gameOver(int /*winner*/) {}
    // The bot tells the server it quits.
    virtual void quitting() {}
    // The connection ended (the server closed it, or a frame could not be
    // sent): the bot has saved its character and tries its servers again.
    virtual void connectionLost() {}
    // Back on a server, the bot asks for the seat it held (MsgRejoin).
    virtual void rejoinAsked() {}
    // The server gave the held seat back (`seated`), or took the bot as a newcomer.
    virtual void rejoinAnswered(bool /*seated*/) {}
    // The hall greeted the bot, which asks to sit at `table`.
    virtual void tableAsked(std::string_view /*table*/) {}
    // The hall would not seat the bot at the table it asked for, for `reason`
    // (HallRefusal, as received: hallRefusalText words it).
    virtual void hallRefused(std::string_view /*table*/, std::uint8_t /*reason*/) {}
    // The bot was to ask for `table`, but the server is no hall: it plays at
    // the server's one table. Told once in the bot's life.
    virtual void notAHall(std::string_view /*table*/) {}
};

}  // namespace tolvane::bot
