// When the state file is written: checkpoints during a game, records after it.
#include "game_recorder.h"

#include <utility>

namespace tolvane::server {

// The recorder learns of the game through the ServerObserver calls. It touches the store only from
// write, clear and finish, each wrapped by guarded, so a StoreError goes to onError instead of out
// of the call. turnStarted only marks a checkpoint as due, and afterPass writes it once the pass
// is over. finish records the game, then clears the checkpoint.
GameRecorder::GameRecorder(const Server& server, GameStore& store, WallClock wall, ErrorSink onError)
    : server_(server), store_(store), wall_(std::move(wall)), onError_(std::move(onError)) {}

void GameRecorder::guarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const StoreError& e) {
        if (onError_) onError_(e.what());
    }
}

void GameRecorder::write() {
    guarded([&] {
        store_.saveCheckpoint(capture(server_), progress_);
        ++written_;
    });
}

void GameRecorder::clear() {
    guarded([&] { store_.clearCheckpoint(); });
}

void GameRecorder::afterPass() {
    // Several turns begun in one pass give a single checkpoint.
    if (!due_) return;
    due_ = false;
    if (server_.inGame()) write();
}

void GameRecorder::stopping() {
    if (server_.inGame())
        write();
    else
        clear();
}

void GameRecorder::gameStarted() {
    playing_ = true;
    // A new game counts its turns from 0 and takes its start from the wall clock; gameResumed
    // keeps what resumeFrom set instead.
    progress_ = GameProgress{wall_(), 0};
    left_.clear();
}

void GameRecorder::gameResumed() {
    playing_ = true;
    left_.clear();
}

void GameRecorder::turnStarted(int /*player*/) {
    ++progress_.turns;
    due_ = true;
}

void GameRecorder::playerLeaving(int player) {
    if (!playing_ || !server_.inGame()) return;
    const PlayerRecord& record = server_.slots[static_cast<std::size_t>(player)].record;
    // The record is copied as it stands at leaving, and only while a game is being played; finish
    // appends these after the seated players.
    left_.push_back(FinishedPlayer{std::string(record.nameView()), player, Finish::Left, record});
}

void GameRecorder::lobbyOpened() {
    // Back to the lobby in the middle of a game: too few players stayed.
    if (playing_) finish(-1);
}

void GameRecorder::gameOver(int winner) {
    if (playing_) finish(winner);
}

void GameRecorder::finish(int winner) {
    playing_ = false;
    due_ = false;
    FinishedGame g;
    g.progress = progress_;
    g.endedAtMs = wall_();
    g.table = table_;
    g.rules = server_.rules;
    g.config = configText(GameConfig{server_.rules, server_.port, server_.limits});
    // A winner outside the seats counts as none, and the game as abandoned. A winner holding a
    // palace ended it by building; otherwise the game ended because players left.
    g.winnerSeat = winner >= 0 && winner < server_.count ? winner : -1;
    if (g.winnerSeat < 0)
        g.ending = "abandoned";
    else
        g.ending = server_.slots[static_cast<std::size_t>(winner)].record.bld[Palace] > 0 ? "palace" : "players_left";
    for (int i = 0; i < server_.count; ++i) {
        const PlayerSlot& slot = server_.slots[static_cast<std::size_t>(i)];
        const Finish how = i == g.winnerSeat ? Finish::Won : slot.leftGame ? Finish::Left : Finish::Played;
        g.players.push_back(FinishedPlayer{std::string(slot.record.nameView()), i, how, slot.record});
    }
    if (g.winnerSeat >= 0) g.winner = g.players[static_cast<std::size_t>(g.winnerSeat)].name;
    g.players.insert(g.players.end(), left_.begin(), left_.end());
    left_.clear();
    // Both run in one guarded call: if recordGame throws, the checkpoint is kept.
    guarded([&] {
        store_.recordGame(g);
        store_.clearCheckpoint();
    });
}

}  // namespace tolvane::server
