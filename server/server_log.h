// The server's log for operators: one plain, timestamped line for every
// join, leave and new name, the lobby opening, the start and end of each game
// with its winner, every turn, and every refused request with its reason.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "log_lines.h"
#include "server.h"

namespace tolvane::server {

// The name of a message a player sends, as the protocol calls it
// ("MsgBuild"), or "message <n>" for a type no player sends.
std::string requestName(std::uint8_t type);

class ServerLog : public ServerObserver {
public:
    // Reads names from `server` and writes to `lines`; both must outlive the
    // log. Install it with server.setObserver(&log).
    ServerLog(const Server& server, LogLines& lines) : server_(server), lines_(lines) {}

    void requestRefused(int player, std::uint8_t msgType, Refusal why) override;
    void turnStarted(int player) override;
    void playerJoined(int player) override;
    void playerRenamed(int player, std::string_view name) override;
    void playerLeaving(int player) override;
    void lobbyOpened() override;
    void gameStarted() override;
    void gameOver(int winner) override;
    void clockRanOut(int player, Clocked what, int inARow) override;
    void droppedForFlooding(int player, int seconds) override;

    // What start-up found: each problem of the configuration, then the port
    // listened on or the failure to open it.
    void started();

private:
    // Appends "Greta (slot 1)", or "slot 9" for an index outside the table.
    void appendWho(std::string& line, int player) const;
    // Appends ", 3 at the table".
    void appendSeated(std::string& line, int seated) const;

    const Server& server_;
    LogLines& lines_;
};

}  // namespace tolvane::server
