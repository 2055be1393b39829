// Log lines from what the bot tells its observers. Joins, leaves and new
// names come from comparing the names at the table before and after each
// player's record: a name that appears is a join, one that disappears a leave,
// and both at once on the same slot a new name. A player moved into the slot
// of one who left keeps its name, so the move itself is no event.
#include "table_log.h"

#include <algorithm>
#include <vector>

#include "hall_messages.h"
#include "text.h"

namespace tolvane::bot {

namespace {

std::string address(const HostEntry& host) { return host.address + ":" + std::to_string(host.port); }

}  // namespace

void TableLog::connectAttempted(const HostEntry& host, bool connected) {
    lines_.line(connected ? "connection: connected to " + address(host)
                          : "connection: no answer from " + host.described());
}

void TableLog::characterChosen(std::string_view name) { lines_.line("character: " + printableText(name)); }

void TableLog::quitting() {
    summarise(true);
    lines_.line("bot: quit");
}

// Not folded: the waits between tries already bound how often these come.
void TableLog::connectionLost() {
    summarise(true);
    lines_.line("connection: server closed the connection; reconnecting", LogPriority::Notice);
    // The next server's table is a new one: its players join it afresh.
    count_ = 0;
    own_ = -1;
    players_ = {};
    seated_.clear();
}

void TableLog::rejoinAsked() { lines_.line("rejoin: asking for the seat held for this bot"); }

void TableLog::rejoinAnswered(bool seated) {
    lines_.line(seated ? "rejoin: seat given back, the game goes on" : "rejoin: refused, joining as a newcomer");
}

void TableLog::tableAsked(std::string_view table) {
    write("table", "hall: asking for table \"" + printableText(table) + "\"");
}

void TableLog::hallRefused(std::string_view table, std::uint8_t reason) {
    lines_.line("hall: table \"" + printableText(table) + "\" refused: " + std::string(hallRefusalText(reason)),
                LogPriority::Warning);
}

void TableLog::notAHall(std::string_view table) {
    lines_.line("hall: --table \"" + printableText(table) +
                "\": the server is not a hall and has one table; the bot plays there");
}

void TableLog::summarise(bool all) {
    if (folds_.empty()) return;
    folds_.summarise(clock_.nowMs(), all, [this](const std::string& kind, std::uint32_t more, std::uint32_t seconds) {
        lines_.line(kind + ": " + std::to_string(more) + " more in the last " + std::to_string(seconds) + " s");
    });
}

void TableLog::write(std::string_view kind, const std::string& line) {
    summarise();
    if (folds_.admit(std::string(kind), clock_.nowMs())) lines_.line(line);
}

std::string TableLog::who(int slot) const {
    if (slot < 0 || slot >= count_ || slot >= kMaxPlayers) return "slot " + std::to_string(slot);
    return printableText(players_[static_cast<std::size_t>(slot)].nameView()) + " (slot " + std::to_string(slot) + ")";
}

void TableLog::seated(int slot) {
    if (slot != own_) write("seated", "seated: at slot " + std::to_string(slot));
    own_ = slot;
    waiting_.reset();
}

void TableLog::queued(int place, bool gameRunning) {
    if (waiting_ == std::pair(place, gameRunning)) return;
    waiting_ = std::pair(place, gameRunning);
    write("waiting", waitingForASeat(place, gameRunning));
}

void TableLog::lobbyOpened() { write("lobby", "lobby: " + std::to_string(count_) + " at the table"); }

void TableLog::gameStarted() {
    std::string names;
    for (int i = 0; i < count_ && i < kMaxPlayers; ++i)
        names += (i > 0 ? ", " : "") + printableText(players_[static_cast<std::size_t>(i)].nameView());
    write("game start", "game start: " + std::to_string(count_) + " players: " + names);
}

void TableLog::turnStarted(int player) { write("turn", "turn: " + who(player) + (player == own_ ? ", mine" : "")); }

void TableLog::gameOver(int winner) {
    write("game over", "game over: won by " + who(winner) + (winner == own_ ? ", me" : ""));
}

void TableLog::playerUpdated(int received, int slot, const PlayerRecord* record) {
    const int count = std::min(received, kMaxPlayers);
    // Slots beyond the table are empty: a later join starts from no name.
    for (int i = count; i < count_; ++i) players_[static_cast<std::size_t>(i)] = PlayerRecord{};
    count_ = count;
    std::string before;
    if (record != nullptr && slot >= 0 && slot < kMaxPlayers) {
        PlayerRecord& kept = players_[static_cast<std::size_t>(slot)];
        before = std::string(kept.nameView());
        kept = *record;
    }
    std::map<std::string, int> now;
    for (int i = 0; i < count_; ++i) {
        const std::string_view name = players_[static_cast<std::size_t>(i)].nameView();
        if (!name.empty()) ++now[std::string(name)];
    }
    // Each name as often as `from` holds it more than `than` does.
    const auto surplus = [](const std::map<std::string, int>& from, const std::map<std::string, int>& than) {
        std::vector<std::string> names;
        for (const auto& [name, n] : from) {
            const auto other = than.find(name);
            for (int k = other == than.end() ? 0 : other->second; k < n; ++k) names.push_back(name);
        }
        return names;
    };
    const std::vector<std::string> gone = surplus(seated_, now);
    const std::vector<std::string> come = surplus(now, seated_);
    seated_ = std::move(now);

    const std::string after = record != nullptr && slot >= 0 && slot < kMaxPlayers
                                  ? std::string(players_[static_cast<std::size_t>(slot)].nameView())
                                  : "";
    if (gone.size() == 1 && come.size() == 1 && gone[0] == before && come[0] == after) {
        write("name", "name: " + printableText(before) + " is now " + printableText(after) + " (slot " +
                          std::to_string(slot) + ")");
        return;
    }
    const std::string seated = ", " + std::to_string(count_) + " at the table";
    for (const std::string& name : gone) write("leave", "leave: " + printableText(name) + seated);
    for (const std::string& name : come) write("join", "join: " + printableText(name) + seated);
}

}  // namespace tolvane::bot
