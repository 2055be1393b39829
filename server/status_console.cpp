// When the terminal's status screen is painted again.
#include "status_console.h"

#include <cstring>
#include <type_traits>

namespace tolvane::server {

namespace {

int actionsLeftOf(const Server& server) {
    const bool seated = server.current >= 0 && server.current < server.count;
    return seated ? server.slots[static_cast<std::size_t>(server.current)].actionsLeft : 0;
}

}  // namespace

void StatusConsole::look(const Server& server, View& into) {
    into.count = server.count;
    for (int i = 0; i < server.count; ++i)
        into.players[static_cast<std::size_t>(i)] = server.slots[static_cast<std::size_t>(i)].record;
    into.started = server.started;
    into.listening = server.listening;
    into.port = server.port;
    into.problems = server.configProblems.size();
    into.inGame = server.inGame();
    into.onResultScreen = server.onResultScreen();
    into.current = server.current;
    into.actionsLeft = actionsLeftOf(server);
}

bool StatusConsole::View::shows(const Server& server) const {
    // The fields look() takes, compared where they are: this runs after
    // every pass of the loop, a copy only when the screen is painted.
    if (count != server.count || started != server.started || listening != server.listening || port != server.port ||
        problems != server.configProblems.size() || inGame != server.inGame() ||
        onResultScreen != server.onResultScreen() || current != server.current || actionsLeft != actionsLeftOf(server))
        return false;
    // A record is bytes without padding: comparing them compares every field.
    static_assert(std::has_unique_object_representations_v<PlayerRecord>);
    for (int i = 0; i < count; ++i)
        if (std::memcmp(&players[static_cast<std::size_t>(i)], &server.slots[static_cast<std::size_t>(i)].record,
                        sizeof(PlayerRecord)) != 0)
            return false;
    return true;
}

void StatusConsole::noteResult(const Server& server) {
    const bool onResult = server.onResultScreen() && server.count > 0;
    if (onResult && !onResultScreen_) {
        constexpr std::size_t kKept = 8;
        if (results_.size() == kKept) results_.erase(results_.begin());
        results_.emplace_back(server.slots[static_cast<std::size_t>(server.current)].record.nameView());
    }
    lastIsCurrent_ = onResult && (lastIsCurrent_ || !onResultScreen_);
    onResultScreen_ = onResult;
}

std::optional<std::string> StatusConsole::repaint(Server& server) {
    noteResult(server);
    const std::uint32_t now = server.now();
    if (painted_ && elapsedMs(paintedAt_, now) < kRepaintMs) return std::nullopt;
    if (painted_ && results_.empty() && shown_.shows(server)) return std::nullopt;
    look(server, shown_);
    painted_ = true;
    paintedAt_ = now;
    std::string text = statusScreen(server, &lines_);
    // The result on the screen now is shown by the screen itself; those of
    // games that ended since the last paint and are over already follow it.
    if (lastIsCurrent_ && !results_.empty()) results_.pop_back();
    lastIsCurrent_ = false;
    for (const std::string& winner : results_) text += gameOverLine(winner);
    results_.clear();
    return text;
}

}  // namespace tolvane::server
