// Log lines from the server's events. Names are passed through printableText,
// so a line never carries a control character or an escape sequence.
#include "server_log.h"

#include "text.h"

namespace tolvane::server {

std::string requestName(std::uint8_t type) {
    switch (type) {
        case MsgQuit:
            return "MsgQuit";
        case MsgName:
            return "MsgName";
        case MsgReady:
            return "MsgReady";
        case MsgKeepAlive:
            return "MsgKeepAlive";
        case MsgBuild:
            return "MsgBuild";
        case MsgTrade:
            return "MsgTrade";
        case MsgAuctionOpen:
            return "MsgAuctionOpen";
        case MsgAuctionBid:
            return "MsgAuctionBid";
        case MsgSteal:
            return "MsgSteal";
        case MsgEndTurn:
            return "MsgEndTurn";
        case MsgAuctionClose:
            return "MsgAuctionClose";
        case MsgPeek:
            return "MsgPeek";
        case MsgBailOffer:
            return "MsgBailOffer";
        case MsgCounterOffer:
            return "MsgCounterOffer";
        case MsgBailAnswer:
            return "MsgBailAnswer";
        case MsgConspiracyOpen:
            return "MsgConspiracyOpen";
        case MsgConspiracyPledge:
            return "MsgConspiracyPledge";
        case MsgConspiracyDecide:
            return "MsgConspiracyDecide";
        case MsgRelay:
            return "MsgRelay";
        case MsgChat:
            return "MsgChat";
        case MsgBuyResources:
            return "MsgBuyResources";
        default:
            return "message " + std::to_string(type);
    }
}

std::string ServerLog::who(int player) const {
    if (player < 0 || player >= server_.count) return "slot " + std::to_string(player);
    const PlayerRecord& r = server_.slots[static_cast<std::size_t>(player)].record;
    return printableText(r.nameView()) + " (slot " + std::to_string(player) + ")";
}

void ServerLog::requestRefused(int player, std::uint8_t msgType, Refusal why) {
    lines_.line("refused: " + requestName(msgType) + " from " + who(player) + ": " + std::string(refusalName(why)));
}

void ServerLog::turnStarted(int player) {
    const int actions =
        player >= 0 && player < server_.count ? server_.slots[static_cast<std::size_t>(player)].actionsLeft : 0;
    lines_.line("turn: " + who(player) + ", " + std::to_string(actions) + " actions");
}

void ServerLog::playerJoined(int player) {
    lines_.line("join: " + who(player) + ", " + std::to_string(server_.count) + " at the table");
}

void ServerLog::playerRenamed(int player, std::string_view name) {
    lines_.line("name: " + who(player) + " is now " + printableText(name));
}

void ServerLog::playerLeaving(int player) {
    lines_.line("leave: " + who(player) + ", " + std::to_string(server_.count - 1) + " at the table");
}

void ServerLog::lobbyOpened() { lines_.line("lobby: open, " + std::to_string(server_.count) + " at the table"); }

void ServerLog::gameStarted() {
    std::string names;
    for (int i = 0; i < server_.count; ++i) {
        if (i > 0) names += ", ";
        names += printableText(server_.slots[static_cast<std::size_t>(i)].record.nameView());
    }
    lines_.line("game start: " + std::to_string(server_.count) + " players: " + names);
}

void ServerLog::gameOver(int winner) { lines_.line("game over: won by " + who(winner)); }

void ServerLog::started() {
    for (const std::string& problem : server_.configProblems) lines_.line("config: " + problem);
    if (server_.listening)
        lines_.line("listening on port " + std::to_string(server_.port));
    else
        lines_.line("cannot listen on port " + std::to_string(server_.port));
}

}  // namespace tolvane::server
