// The status screen as the server program paints it on a terminal: built
// only when something it shows has changed, and painted at most once every
// kRepaintMs on the server's clock (a second, as often as a person reads it),
// so a busy table costs one paint a second rather than one for every frame.
// A game's result is never lost to that limit: a game that ended since the
// last paint is shown by the next one, which stands for kRepaintMs at least,
// even when the next game has begun meanwhile.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server.h"
#include "status_screen.h"

namespace tolvane::server {

// Clears the terminal and moves the cursor home (ANSI escape sequences).
inline constexpr std::string_view kClearTerminal = "\x1b[2J\x1b[H";

class StatusConsole {
public:
    static constexpr std::uint32_t kRepaintMs = 1000;

    // The screen to write to the terminal now, after kClearTerminal. Nothing when the screen would show what it showed
    // last time, or when the last paint is less than kRepaintMs old; a change held back that way is painted by a later
    // call. Called between every two ticks of the server, so that it sees every result screen, however short.
    std::optional<std::string> repaint(Server& server);

private:
    // Everything Server::statusScreen reads, so that a server the view shows
    // makes the same screen. Only the first `count` players are meaningful.
    struct View {
        int count = 0;
        std::array<PlayerRecord, kMaxPlayers> players{};
        bool started = false;
        bool listening = false;
        std::uint16_t port = 0;
        std::size_t problems = 0;  // the problems are read once, at start-up
        bool inGame = false;
        bool onResultScreen = false;
        int current = 0;
        int actionsLeft = 0;

        bool shows(const Server& server) const;
    };
    static void look(const Server& server, View& into);

    // Notes the result of a game that has just ended, until a paint shows it.
    void noteResult(const Server& server);

    // The winners of the games that ended since the last paint, oldest first
    // (at most a screenful: the oldest give way).
    std::vector<std::string> results_;
    bool onResultScreen_ = false;  // as the last call saw the server
    bool lastIsCurrent_ = false;   // results_.back() is the result screen of now, not yet painted
    bool painted_ = false;
    std::uint32_t paintedAt_ = 0;
    View shown_;
    StatusLines lines_;  // only the lines of players whose records changed are built again
};

}  // namespace tolvane::server
