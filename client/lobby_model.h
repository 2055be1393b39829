// The lobby dialog without a toolkit: the player table with ready states,
// the label of the "Ready" button, and the name and ready requests.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "client_state.h"

namespace tolvane::client {

// The longest name the server takes, in bytes: the name and its terminating
// zero must stay shorter than the record's 20-byte field.
inline constexpr int kMaxNameBytes = kNameFieldSize - 2;

class LobbyModel {
public:
    struct Row {
        std::string name;
        std::string status;
    };

    explicit LobbyModel(const ClientState& state);

    const std::array<Row, kMaxPlayers>& rows() const { return rows_; }
    const std::string& readyLabel() const { return readyLabel_; }

    // Reads MsgPlayerInfo into the table (rows from the count on are
    // emptied); true when the dialog must close (MsgGameStart).
    bool handleMessage(const Message& m, std::uint8_t ownIndex);

    // MsgName with the typed text and a terminating zero; nothing for an
    // empty field.
    static std::optional<Message> changeName(std::string_view text);
    // Why the server will keep the old name instead of this one (too long,
    // or holding a control character); nothing when it takes it.
    static std::optional<std::string> nameProblem(std::string_view text);
    // MsgReady asking for the opposite of the own ready flag.
    static Message ready(const ClientState& state);

private:
    std::array<Row, kMaxPlayers> rows_;
    std::string readyLabel_ = "Ready";
};

}  // namespace tolvane::client
