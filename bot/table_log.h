// The bot program's log lines, told by the bot as it goes (bot_observer.h):
// the server it reached, the character it plays, who joins, leaves or takes
// a new name, the start of each game, every turn, the end of each game
// with its winner, a lost connection and what came of it, and the table
// asked of a hall and its answer.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "bot_observer.h"
#include "clock.h"
#include "log_lines.h"
#include "records.h"
#include "repeat_fold.h"

namespace tolvane::bot {

// Every line the server can make the bot write as often as it likes (seated,
// lobby, game start, turn, game over, join, leave, name) is folded by its
// kind: the first kTableLinesShown of a kind in kTableWindowMs are written,
// the rest summed up in one line once the window is over ("join: 9995 more
// in the last 10 s"). A table of eight, all joining and naming themselves at
// once, stays within it.
inline constexpr std::uint32_t kTableLinesShown = 10;
inline constexpr std::uint32_t kTableWindowMs = 10'000;

class TableLog final : public BotObserver {
public:
    // Writes to `lines` and reads the time from `clock`, both held by
    // reference: they must outlive the log.
    TableLog(LogLines& lines, Clock& clock) : lines_(lines), clock_(clock), folds_(kTableLinesShown, kTableWindowMs) {}

    void connectAttempted(const HostEntry& host, bool connected) override;
    void seated(int slot) override;
    void playerUpdated(int count, int slot, const PlayerRecord* record) override;
    void characterChosen(std::string_view name) override;
    void queued(int place, bool gameRunning) override;
    void lobbyOpened() override;
    void gameStarted() override;
    void turnStarted(int player) override;
    void gameOver(int winner) override;
    void quitting() override;
    void connectionLost() override;
    void rejoinAsked() override;
    void rejoinAnswered(bool seated) override;
    void tableAsked(std::string_view table) override;
    void hallRefused(std::string_view table, std::uint8_t reason) override;
    void notAHall(std::string_view table) override;

    // Writes the summary of every window of folded lines that is over (all
    // of them with `all`); the program calls it on every pass of its loop.
    void summarise(bool all = false);

private:
    // Writes `line`, unless the lines of its kind are folded away.
    void write(std::string_view kind, const std::string& line);

    // "Greta (slot 1)"; "slot 9" for a slot nobody holds.
    std::string who(int slot) const;

    LogLines& lines_;
    Clock& clock_;
    RepeatFold<std::string> folds_;
    int count_ = 0;
    int own_ = -1;
    // The place in the queue and whether a game ran, as last logged; a
    // MsgQueued that changes neither is no news.
    std::optional<std::pair<int, bool>> waiting_;
    std::array<PlayerRecord, kMaxPlayers> players_{};
    // How many players bear each name among the first count_ slots, as last
    // logged; a slot whose name is still empty counts for nobody.
    std::map<std::string, int> seated_;
};

}  // namespace tolvane::bot
