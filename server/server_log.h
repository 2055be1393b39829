// The server's log for operators: one plain, timestamped "kind: what" line
// for the start (version, configuration, port), every join (with the peer's
// address), leave and new name, the lobby opening, the start and end of each
// game with its winner or why it was abandoned, every turn, and every refused
// request with its reason, but the end of turn a player sends just as its
// turn passes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "log_lines.h"
#include "server.h"

namespace tolvane::server {

// The name of a message a player sends, as the protocol calls it
// ("MsgBuild"), or "message <n>" for a type no player sends.
std::string requestName(std::uint8_t type);

// Refusals of one kind (the same slot, message and reason) are written for
// the first kRefusalLinesShown in a kRefusalWindowMs window; the rest are
// counted and summed up in one line once the window is over ("refused: 10482
// more MsgReady from Greta (slot 3) in the last 10 s: UnexpectedMessage"), so
// no player can fill the log by repeating a refused request.
inline constexpr int kRefusalLinesShown = 3;
inline constexpr std::uint32_t kRefusalWindowMs = 10'000;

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
    void gameResumed() override;
    void gameOver(int winner) override;
    void clockRanOut(int player, Clocked what, int inARow) override;
    void droppedForFlooding(int player, int seconds) override;
    void seatReclaimed(int player) override;
    void queued(int place) override;
    void queuedRequestRefused(int place, std::uint8_t msgType, Refusal why) override;
    void watchStarted(int place, int watchers) override;
    void leftQueue(int place, bool watched, QueueExit why) override;
    void seatHeld(int player, int seconds) override;
    void playerRejoined(int player) override;

    // Before start-up: the program and its version, the configuration file.
    void starting(const std::string& version, const std::string& configFile);
    // What start-up found: each problem of the configuration, then the port
    // listened on or, with the system's errno `listenError`, the failure to open it.
    void started(const std::vector<std::string>& problems, int listenError);
    // The server stops on signal `signal`; a game in progress goes on after
    // a restart when `gameKept` (it is in the state file), else it is abandoned.
    void stopped(int signal, bool gameKept);
    // Writes the summary of every window of refusals that is over (all of
    // them with `all`, as when the server stops).
    void summariseRefusals(bool all = false);

private:
    // Appends "Greta (slot 1)", or "slot 9" for an index outside the table.
    void appendWho(std::string& line, int player) const;
    // "N players: A, B, C"
    void appendPlayers(std::string& line) const;
    // Appends ", 3 at the table".
    void appendSeated(std::string& line, int seated) const;

    struct RefusalKind {
        int player;  // a slot, or with `queued` a place in the queue
        std::uint8_t msgType;
        Refusal why;
        bool queued = false;
        bool operator<(const RefusalKind& o) const {
            return std::tie(queued, player, msgType, why) < std::tie(o.queued, o.player, o.msgType, o.why);
        }
    };
    void refused(const RefusalKind& kind);
    struct RefusalWindow {
        std::uint32_t since = 0;
        std::uint32_t seen = 0;  // in this window, shown or not
    };
    // The refusal line of a kind, without "refused: ".
    std::string refusalText(const RefusalKind& kind) const;

    const Server& server_;
    LogLines& lines_;
    std::map<RefusalKind, RefusalWindow> refusals_;
    bool inGame_ = false;
    // Whose turn ended last, until another turn starts: an end of turn that
    // crossed the turn's end on the wire is routine, not worth a line.
    int turnJustEnded_ = -1;
    int turnNow_ = -1;
};

}  // namespace tolvane::server
