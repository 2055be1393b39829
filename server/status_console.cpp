// When the terminal's status screen is painted again.
#include "status_console.h"

namespace tolvane::server {

void StatusConsole::look(const Server& server, View& into) {
    into.count = server.count;
    for (int i = 0; i < kMaxPlayers; ++i)
        into.players[static_cast<std::size_t>(i)] =
            i < server.count ? server.slots[static_cast<std::size_t>(i)].record : PlayerRecord{};
    into.started = server.started;
    into.listening = server.listening;
    into.port = server.port;
    into.problems = server.configProblems.size();
    into.inGame = server.inGame();
    into.onResultScreen = server.onResultScreen();
    const bool seated = server.current >= 0 && server.current < server.count;
    into.current = server.current;
    into.actionsLeft = seated ? server.slots[static_cast<std::size_t>(server.current)].actionsLeft : 0;
}

std::optional<std::string> StatusConsole::repaint(Server& server) {
    const std::uint32_t now = server.now();
    if (painted_ && elapsedMs(paintedAt_, now) < kRepaintMs) return std::nullopt;
    look(server, seen_);
    if (painted_ && seen_ == shown_) return std::nullopt;
    shown_ = seen_;
    painted_ = true;
    paintedAt_ = now;
    std::string text(kClearTerminal);
    text += server.statusScreen();
    return text;
}

}  // namespace tolvane::server
