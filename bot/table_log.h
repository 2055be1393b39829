// The bot program's log lines, told by the bot as it goes (bot_observer.h):
// the server it reached, the character it plays, who joins, leaves or takes
// a new name, the start of each game, every turn, and the end of each game
// with its winner.
#pragma once

#include <array>
#include <map>
#include <string>

#include "bot_observer.h"
#include "log_lines.h"
#include "records.h"

namespace tolvane::bot {

class TableLog final : public BotObserver {
public:
    // Writes to `lines`, held by reference: it must outlive the log.
    explicit TableLog(LogLines& lines) : lines_(lines) {}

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

private:
    // "Greta (slot 1)"; "slot 9" for a slot nobody holds.
    std::string who(int slot) const;

    LogLines& lines_;
    int count_ = 0;
    int own_ = -1;
    std::array<PlayerRecord, kMaxPlayers> players_{};
    // How many players bear each name among the first count_ slots, as last
    // logged; a slot whose name is still empty counts for nobody.
    std::map<std::string, int> seated_;
};

}  // namespace tolvane::bot
