// Keeps a server's state file up to date: it watches the server as an
// observer, writes a checkpoint once a pass in which a turn began is over
// (and when the program stops), clears it when the game ends and records the
// finished game with its players. The program's shell drives it; the game
// logic and the simulator never touch SQLite.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game_store.h"
#include "server.h"

namespace tolvane::server {

class GameRecorder final : public ServerObserver {
public:
    // Wall-clock milliseconds since 1970, for the record's times.
    using WallClock = std::function<std::int64_t()>;
    // Where a failed write is told (the store stays usable: the next
    // checkpoint tries again).
    using ErrorSink = std::function<void(const std::string&)>;

    // `server` and `store` must outlive the recorder.
    GameRecorder(const Server& server, GameStore& store, WallClock wall, ErrorSink onError);

    // The game restored from a checkpoint goes on with this progress; call
    // before Server::restore.
    void resumeFrom(const GameProgress& progress) { progress_ = progress; }
    // After every pass of the main loop: writes the checkpoint when a turn began.
    void afterPass();
    // The program stops: the game in progress is written, else nothing is kept.
    void stopping();
    std::uint64_t checkpointsWritten() const { return written_; }
    // The hall's table the games are played at, kept with each record.
    void setTable(std::string name) { table_ = std::move(name); }
    // The table closes under a game in progress (a hall's table whose last
    // person left its bots playing): the game is recorded as abandoned.
    void tableClosing() {
        if (playing_) finish(-1);
    }

    void gameStarted() override;
    void gameResumed() override;
    void turnStarted(int player) override;
    void playerLeaving(int player) override;
    void lobbyOpened() override;
    void gameOver(int winner) override;

private:
    void write();
    void clear();
    void finish(int winner);
    // Runs a write, telling a failure instead of passing it on.
    void guarded(const std::function<void()>& work);

    const Server& server_;
    GameStore& store_;
    WallClock wall_;
    ErrorSink onError_;
    GameProgress progress_;
    bool playing_ = false;
    bool due_ = false;
    std::vector<FinishedPlayer> left_;  // who left the game so far
    std::uint64_t written_ = 0;
    std::string table_;
};

}  // namespace tolvane::server
