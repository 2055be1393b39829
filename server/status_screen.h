// The console status screen's text: the players with their ready flags, the
// configuration's problems and, during a game, whose turn it is, every
// player's holdings (seats held for players who dropped marked "(away)") and
// how many connections wait for a seat and watch; on the result screen, the
// winner. Read off the server
// from outside: the server itself prints nothing.
#pragma once

#include <array>
#include <string>

#include "server.h"

namespace tolvane::server {

// The status screen's lines of each slot as last built, for a screen that is
// rebuilt often while few records change between two builds.
struct StatusLines {
    struct Slot {
        bool built = false;
        PlayerRecord record;  // the lines below show this record
        std::string ready;    // "Name  Ready: yes"
        std::string table;    // the slot's line in the game's table
        bool away = false;    // the seat was held when `table` was built
    };
    std::array<Slot, kMaxPlayers> slots;
};

// The screen, without the escape sequence that clears it. With `lines`,
// each player's lines are taken from there when that player's record is the
// one they were built from, and kept there.
std::string statusScreen(const Server& server, StatusLines* lines = nullptr);

// "\nGame over, won by NAME\n": the line that closes the screen of a game's
// result, the name made printable.
std::string gameOverLine(std::string_view winner);

}  // namespace tolvane::server
