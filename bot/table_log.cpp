// Log lines from the frames the bot sends and receives. Joins, leaves and new
// names come from comparing the names at the table before and after each
// MsgPlayerInfo: a name that appears is a join, one that disappears a leave,
// and both at once on the same slot a new name. A player moved into the slot
// of one who left keeps its name, so the move itself is no event.
#include "table_log.h"

#include <algorithm>
#include <vector>

#include "messages.h"
#include "text.h"

namespace tolvane::bot {

namespace {

std::string address(const HostEntry& host) { return host.address + ":" + std::to_string(host.port); }

}  // namespace

bool LoggingTransport::connect(const HostEntry& host) {
    const bool connected = inner_.connect(host);
    lines_.line(connected ? "connected to " + address(host) : "no answer from " + address(host));
    return connected;
}

void LoggingTransport::send(const Message& message) {
    if (message.type() == MsgName) {
        const std::string_view payload(reinterpret_cast<const char*>(message.payload()),
                                       static_cast<std::size_t>(message.length()));
        lines_.line("character: " + printableText(payload.substr(0, payload.find('\0'))));
    }
    if (message.type() == MsgQuit) lines_.line("quit");
    inner_.send(message);
}

bool LoggingTransport::receive(Message& out) {
    if (!inner_.receive(out)) return false;
    // A frame too short for its type is passed on for the bot's pump to
    // drop, and like the bot, the log makes nothing of it.
    if (!payloadTooShort(out, Direction::ToPlayer)) noteReceived(out);
    return true;
}

std::string LoggingTransport::who(int slot) const {
    if (slot < 0 || slot >= count_ || slot >= kMaxPlayers) return "slot " + std::to_string(slot);
    return printableText(players_[static_cast<std::size_t>(slot)].nameView()) + " (slot " + std::to_string(slot) + ")";
}

void LoggingTransport::noteReceived(const Message& m) {
    switch (m.type()) {
        case MsgYourIndex:
            if (m.at(0) != own_) lines_.line("seated at slot " + std::to_string(m.at(0)));
            own_ = m.at(0);
            break;
        case MsgPlayerInfo:
            notePlayerInfo(m);
            break;
        case MsgLobby:
            lines_.line("lobby: " + std::to_string(count_) + " at the table");
            break;
        case MsgGameStart: {
            std::string names;
            for (int i = 0; i < count_ && i < kMaxPlayers; ++i)
                names += (i > 0 ? ", " : "") + printableText(players_[static_cast<std::size_t>(i)].nameView());
            lines_.line("game start: " + std::to_string(count_) + " players: " + names);
            break;
        }
        case MsgTurnStart:
            lines_.line("turn: " + who(m.at(0)) + (m.at(0) == own_ ? ", mine" : ""));
            break;
        case MsgGameOver:
            lines_.line("game over: won by " + who(m.at(0)) + (m.at(0) == own_ ? ", me" : ""));
            break;
        default:
            break;
    }
}

void LoggingTransport::notePlayerInfo(const Message& m) {
    const PlayerInfo info = playerInfoOf(m);
    const int slot = info.index;
    const int count = std::min<int>(info.count, kMaxPlayers);
    // Slots beyond the table are empty: a later join starts from no name.
    for (int i = count; i < count_; ++i) players_[static_cast<std::size_t>(i)] = PlayerRecord{};
    count_ = count;
    std::string before;
    if (slot < kMaxPlayers) {
        PlayerRecord& record = players_[static_cast<std::size_t>(slot)];
        before = std::string(record.nameView());
        record = info.record;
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

    const std::string after =
        slot < kMaxPlayers ? std::string(players_[static_cast<std::size_t>(slot)].nameView()) : "";
    if (gone.size() == 1 && come.size() == 1 && gone[0] == before && come[0] == after) {
        lines_.line("name: " + printableText(before) + " is now " + printableText(after) + " (slot " +
                    std::to_string(slot) + ")");
        return;
    }
    const std::string seated = ", " + std::to_string(count_) + " at the table";
    for (const std::string& name : gone) lines_.line("leave: " + printableText(name) + seated);
    for (const std::string& name : come) lines_.line("join: " + printableText(name) + seated);
}

}  // namespace tolvane::bot
