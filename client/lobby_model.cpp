/*
 * Keeps the lobby's player table and the Ready button's label, first built from the client state
 * and then updated from MsgPlayerInfo frames. It also builds the name and ready requests, and
 * explains why the server would refuse a typed name. The dialog passes each message to
 * handleMessage, shows rows and readyLabel, and sends what changeName and ready return.
 */
#include "lobby_model.h"

#include <algorithm>
#include <vector>

#include "frames.h"
#include "text_format.h"

namespace tolvane::client {

namespace {
const char* statusText(const PlayerRecord& p) { return p.ready != 0 ? "Ready" : "Not ready"; }
}  // namespace

LobbyModel::LobbyModel(const ClientState& state) {
    for (int i = 0; i < state.count(); ++i)
        rows_[static_cast<std::size_t>(i)] = {state.name(i), statusText(state.player(i))};
}

bool LobbyModel::handleMessage(const Message& m, std::uint8_t ownIndex) {
    if (m.type() == MsgGameStart) return true;
    // The frame must hold the count byte, the index byte and a whole record; shorter ones change
    // nothing.
    if (m.type() != MsgPlayerInfo || m.length() < 2 + static_cast<int>(PlayerRecord::kSize)) return false;
    const int count = m.at(0);
    const int index = m.at(1);
    const PlayerRecord record = PlayerRecord::decode(m.payload() + 2);
    // The label offers the opposite of the own flag: once the server reports the own player ready,
    // the button reads "Not ready".
    if (index == ownIndex) readyLabel_ = record.ready != 0 ? "Not ready" : "Ready";
    // An index of kMaxPlayers or more updates no row, but the count still trims the table below.
    if (index < kMaxPlayers)
        rows_[static_cast<std::size_t>(index)] = {displayText(record.nameView()), statusText(record)};
    // A count of 3 empties rows 3 up to kMaxPlayers - 1.
    for (int i = count; i < kMaxPlayers; ++i) rows_[static_cast<std::size_t>(i)] = {};
    return false;
}

std::optional<Message> LobbyModel::changeName(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // A name too long for one frame is cut, keeping its terminating zero.
    return FrameBuilder(MsgName).name(text).message();
}

std::optional<std::string> LobbyModel::nameProblem(std::string_view text) {
    // The length is counted in UTF-8 bytes, not characters, so an accented letter uses two of the
    // limit.
    if (text.size() > static_cast<std::size_t>(kMaxNameBytes))
        return format(
            "The server takes names of up to %d characters (letters with accents count as two); this "
            "one has %d, so your name stays as it was.",
            kMaxNameBytes, static_cast<int>(text.size()));
    // The server refuses what would show as a control character, as the
    // core's sanitiser would have to replace it.
    if (text.find('\0') != std::string_view::npos || printableText(text) != displayText(text))
        return std::string("The server takes no names with control characters; your name stays as it was.");
    return std::nullopt;
}

Message LobbyModel::ready(const ClientState& state) {
    // Byte 1 asks to become ready when the own flag is 0; otherwise byte 0 withdraws readiness.
    return FrameBuilder(MsgReady).byte(state.own().ready == 0 ? 1 : 0);
}

}  // namespace tolvane::client
