// Log lines from the server's events. Names are passed through printableText,
// so a line never carries a control character or an escape sequence. Each
// line is put together in one string: a busy table logs a line every few
// frames.
#include "server_log.h"

#include "text.h"

namespace tolvane::server {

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

void ServerLog::requestRefused(int player, std::uint8_t msgType, Refusal why) {
    std::string line = "refused: ";
    line.reserve(96);
    line += requestName(msgType);
    line += " from ";
    appendWho(line, player);
    line += ": ";
    line += refusalName(why);
    lines_.line(line);
}

void ServerLog::turnStarted(int player) {
    std::string line = "turn: ";
    line.reserve(64);
    appendWho(line, player);
    line += ", ";
    const bool seated = player >= 0 && player < server_.count;
    line += std::to_string(seated ? server_.slots[static_cast<std::size_t>(player)].actionsLeft : 0);
    line += " actions";
    lines_.line(line);
}

void ServerLog::playerJoined(int player) {
    std::string line = "join: ";
    appendWho(line, player);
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
    std::string line = "leave: ";
    appendWho(line, player);
    appendSeated(line, server_.count - 1);
    lines_.line(line);
}

void ServerLog::lobbyOpened() {
    std::string line = "lobby: open";
    appendSeated(line, server_.count);
    lines_.line(line);
}

void ServerLog::gameStarted() {
    std::string line = "game start: " + std::to_string(server_.count) + " players: ";
    for (int i = 0; i < server_.count; ++i) {
        if (i > 0) line += ", ";
        line += printableText(server_.slots[static_cast<std::size_t>(i)].record.nameView());
    }
    lines_.line(line);
}

void ServerLog::gameOver(int winner) {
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

void ServerLog::started() {
    for (const std::string& problem : server_.configProblems) lines_.line("config: " + problem);
    if (server_.listening)
        lines_.line("listening on port " + std::to_string(server_.port));
    else
        lines_.line("cannot listen on port " + std::to_string(server_.port));
}

}  // namespace tolvane::server
