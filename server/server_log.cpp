// Log lines from the server's events. Names are passed through printableText,
// so a line never carries a control character or an escape sequence. Each
// line is put together in one string: a busy table logs a line every few
// frames.
#include "server_log.h"

#include <algorithm>
#include <cstring>

#include "text.h"

namespace tolvane::server {

// The protocol's name for a message a player sends, or "message 200" for a type 200 that
// messageName gives no name to in the ToServer direction.
std::string requestName(std::uint8_t type) {
    const std::string_view name = messageName(type, Direction::ToServer);
    return name.empty() ? "message " + std::to_string(type) : std::string(name);
}

void ServerLog::appendWho(std::string& line, int player) const {
    if (player >= 0 && player < server_.count) {
        line += printableText(server_.slots[static_cast<std::size_t>(player)].record.nameView());
        line += " (slot ";
        line += std::to_string(player);
        line += ')';
    } else if (player < 0) {
        line += "a connection waiting for a seat";
    } else {
        line += "slot ";
        line += std::to_string(player);
    }
}

void ServerLog::appendSeated(std::string& line, int seated) const {
    line += ", ";
    line += std::to_string(seated);
    line += " at the table";
}

// A queued kind carries a place in the queue, not a slot, so appendWho is not used for it. The
// text always ends in ": " plus the reason, and summariseRefusals splits the text there.
std::string ServerLog::refusalText(const RefusalKind& kind) const {
    std::string text = requestName(kind.msgType);
    text += " from ";
    if (kind.queued)
        text += "number " + std::to_string(kind.player) + " in the queue";
    else
        appendWho(text, kind.player);
    text += ": ";
    text += refusalName(kind.why);
    return text;
}

void ServerLog::requestRefused(int player, std::uint8_t msgType, Refusal why) {
    // A player whose last action ended its turn often sends its end of turn
    // as well; the first one that arrives after the turn passed is routine.
    if (msgType == MsgEndTurn && why == Refusal::NotYourTurn && player >= 0 && player == turnJustEnded_) {
        // Cleared so that only the first late end of turn is skipped; a second one from the same
        // player is logged as a refusal.
        turnJustEnded_ = -1;
        return;
    }
    // Every other refusal goes through the per-kind rate limit in refused.
    refused(RefusalKind{player, msgType, why});
}

void ServerLog::queuedRequestRefused(int place, std::uint8_t msgType, Refusal why) {
    // The queued flag keeps queue place 2 apart from slot 2 in the map, since it is compared first
    // in operator<.
    refused(RefusalKind{place, msgType, why, true});
}

void ServerLog::refused(const RefusalKind& kind) {
    // Windows that are over are summed up and erased first, so a kind seen again after its window
    // starts a fresh one with seen at 0.
    summariseRefusals();
    const std::uint32_t now = server_.clock().nowMs();
    // try_emplace leaves an existing window's start untouched; only a new kind starts its window
    // now.
    const auto [it, fresh] = refusals_.try_emplace(kind, RefusalWindow{now, 0});
    // Each refusal is counted, but with kRefusalLinesShown at 3 only the first three of a window
    // get a line; the fourth and later are only counted.
    if (++it->second.seen > static_cast<std::uint32_t>(kRefusalLinesShown)) return;
    lines_.line("refused: " + refusalText(it->first), LogPriority::Notice);
}

void ServerLog::summariseRefusals(bool all) {
    if (refusals_.empty()) return;
    const std::uint32_t now = server_.clock().nowMs();
    for (auto it = refusals_.begin(); it != refusals_.end();) {
        const std::uint32_t passed = elapsedMs(it->second.since, now);
        // Unless `all` is set, windows younger than kRefusalWindowMs are kept and go on counting.
        if (!all && passed < kRefusalWindowMs) {
            ++it;
            continue;
        }
        // A window that saw no more than the shown lines is erased without a summary: everything
        // in it was already written.
        if (it->second.seen > static_cast<std::uint32_t>(kRefusalLinesShown)) {
            const std::uint32_t more = it->second.seen - kRefusalLinesShown;
            // Rounded to the nearest second, never below the window: 12 400 ms passed gives (12
            // 400 + 500) / 1000 = 12; with `all` after 2 000 ms, max gives 10 000 and so 10.
            const std::uint32_t seconds = (std::max(passed, kRefusalWindowMs) + 500) / 1000;
            const std::string text = refusalText(it->first);
            // "MsgReady from Greta (slot 3): Reason" becomes
            // "10482 more MsgReady from Greta (slot 3) in the last 10 s: Reason".
            const std::size_t colon = text.rfind(": ");
            lines_.line("refused: " + std::to_string(more) + " more " + text.substr(0, colon) + " in the last " +
                            std::to_string(seconds) + " s" + text.substr(colon),
                        LogPriority::Notice);
        }
        // Every window that is over is erased, whether or not it needed a summary.
        it = refusals_.erase(it);
    }
}

void ServerLog::turnStarted(int player) {
    summariseRefusals();
    // The player whose turn just ended, for requestRefused; when the same slot starts again,
    // nobody's end of turn crossed on the wire, so -1.
    turnJustEnded_ = turnNow_ != player ? turnNow_ : -1;
    turnNow_ = player;
    std::string line = "turn: ";
    line.reserve(64);
    appendWho(line, player);
    line += ", ";
    const bool seated = player >= 0 && player < server_.count;
    // Actions are read only from a seated slot's record; any other index shows 0.
    line += std::to_string(seated ? server_.slots[static_cast<std::size_t>(player)].actionsLeft : 0);
    line += " actions";
    lines_.line(line);
}

void ServerLog::playerJoined(int player) {
    std::string line = "join: ";
    appendWho(line, player);
    if (player >= 0 && player < server_.count) {
        // The address is added only when the slot has a connection and that connection reports a
        // non-empty address.
        if (const Peer* peer = server_.slots[static_cast<std::size_t>(player)].connection.get()) {
            if (std::string address = peer->address(); !address.empty()) line += " from " + address;
        }
    }
    // The count already includes the newcomer, who took its slot before this event.
    appendSeated(line, server_.count);
    lines_.line(line);
}

void ServerLog::playerRenamed(int player, std::string_view name) {
    std::string line = "name: ";
    appendWho(line, player);
    line += " is now ";
    line += printableText(name);
    lines_.line(line);
}

void ServerLog::playerLeaving(int player) {
    // Slots move when a player leaves: what their refusals were is told now.
    summariseRefusals(true);
    // Slots move: whose turn passed is no longer known by its index.
    turnJustEnded_ = turnNow_ = -1;
    std::string line = "leave: ";
    appendWho(line, player);
    // The leaving player's record is still counted in server_.count, so one less is the table
    // after it goes.
    appendSeated(line, server_.count - 1);
    lines_.line(line);
}

void ServerLog::lobbyOpened() {
    // The lobby opening while a game was running means the game was given up; inGame_ is cleared
    // so it is reported once.
    if (inGame_) {
        inGame_ = false;
        lines_.line("game abandoned: too few players stayed to play it on", LogPriority::Notice);
    }
    // A new lobby has no turns, so no end of turn can be excused.
    turnJustEnded_ = turnNow_ = -1;
    std::string line = "lobby: open";
    appendSeated(line, server_.count);
    lines_.line(line);
}

void ServerLog::appendPlayers(std::string& line) const {
    line += std::to_string(server_.count) + " players: ";
    // Names come in slot order, separated by ", ".
    for (int i = 0; i < server_.count; ++i) {
        if (i > 0) line += ", ";
        line += printableText(server_.slots[static_cast<std::size_t>(i)].record.nameView());
    }
}

void ServerLog::gameStarted() {
    // inGame_ tells lobbyOpened and stopped that a game could be abandoned or kept.
    inGame_ = true;
    std::string line = "game start: ";
    appendPlayers(line);
    lines_.line(line);
}

void ServerLog::gameResumed() {
    inGame_ = true;
    std::string line = "game resumed: from the state file, ";
    appendPlayers(line);
    line += "; the turn of ";
    // The turn is read from server_.current, the slot restored from the state file.
    appendWho(line, server_.current);
    lines_.line(line);
}

void ServerLog::seatHeld(int player, int seconds) {
    std::string line = "held: ";
    appendWho(line, player);
    line += " lost its connection; the seat is held " + std::to_string(seconds) + " s";
    lines_.line(line);
}

void ServerLog::playerRejoined(int player) {
    // Never the token: it is a secret.
    std::string line = "rejoin: ";
    appendWho(line, player);
    line += " is back";
    lines_.line(line);
}

void ServerLog::gameOver(int winner) {
    // Cleared so that the lobby opening after a finished game is not logged as abandoned.
    inGame_ = false;
    std::string line = "game over: won by ";
    appendWho(line, winner);
    lines_.line(line);
}

void ServerLog::clockRanOut(int player, Clocked what, int inARow) {
    std::string line = "clock: ";
    appendWho(line, player);
    switch (what) {
        case Clocked::Turn:
            line += ": turn ended by its clock, ";
            line += std::to_string(inARow);
            line += " in a row";
            break;
        case Clocked::Auction:
            line += ": auction ended unsold by its clock";
            break;
        case Clocked::Bail:
            line += ": bail offer ended unanswered by its clock";
            break;
        case Clocked::Conspiracy:
            line += ": conspiracy called off by its clock";
            break;
    }
    lines_.line(line);
}

void ServerLog::droppedForFlooding(int player, int seconds) {
    std::string line = "flood: ";
    appendWho(line, player);
    line += ": over its frame budget ";
    line += std::to_string(seconds);
    line += " s in a row; dropped";
    lines_.line(line);
}

void ServerLog::seatReclaimed(int player) {
    std::string line = "lobby: ";
    appendWho(line, player);
    line += " never named itself or got ready; its seat goes to a newcomer";
    lines_.line(line);
}

void ServerLog::queued(int place) {
    // Place 0 is how the server says the queue was full and the connection closed.
    if (place == 0)
        lines_.line("queue: full; a new connection is closed");
    else
        lines_.line("queue: a new connection waits for a seat, number " + std::to_string(place));
}

void ServerLog::watchStarted(int place, int watchers) {
    lines_.line("watch: number " + std::to_string(place) + " in the queue watches the game, " +
                std::to_string(watchers) + " watching");
}

void ServerLog::leftQueue(int place, bool watched, QueueExit why) {
    std::string line = watched ? "watch: " : "queue: ";
    line += "number " + std::to_string(place) + " in the queue ";
    switch (why) {
        case QueueExit::Quit:
            line += "quit";
            break;
        case QueueExit::ConnectionLost:
            line += "lost its connection";
            break;
        case QueueExit::Flooded:
            // leftQueue is given no seconds, so the flood length is read from the server's limits.
            line += "was over its frame budget " + std::to_string(server_.limits.floodSeconds) + " s in a row";
            break;
        case QueueExit::Rejoined:
            line += "took its seat back";
            break;
    }
    // A watcher's line gives the number still watching after it left.
    line += watched ? "; it no longer watches, " + std::to_string(server_.watchers()) + " watching" : "; it leaves";
    lines_.line(line);
}

void ServerLog::starting(const std::string& version, const std::string& configFile) {
    lines_.line("server: " + version + ", configuration " + configFile);
}

void ServerLog::started(const std::vector<std::string>& problems, int listenError) {
    // Each configuration problem is its own warning line, before the port line.
    for (const std::string& problem : problems) lines_.line("config: " + problem, LogPriority::Warning);
    // server_.listening decides between the port line and an error line that turns listenError
    // into text with strerror.
    if (server_.listening)
        lines_.line("server: listening on port " + std::to_string(server_.port));
    else
        lines_.line("server: cannot listen on port " + std::to_string(server_.port) + ": " + std::strerror(listenError),
                    LogPriority::Error);
}

void ServerLog::stopped(int signal, bool gameKept) {
    // With a game running, the last lines say whether it survives a restart through the state file
    // or is abandoned.
    if (inGame_ && !gameKept) lines_.line("game abandoned: the server stopped", LogPriority::Notice);
    if (inGame_ && gameKept) lines_.line("game kept: in the state file, it goes on after a restart");
    lines_.line("server: stopped by signal " + std::to_string(signal));
}

}  // namespace tolvane::server
