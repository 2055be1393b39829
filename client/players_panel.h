// The players panel and the turn banner of the main window, without a
// toolkit: one row per player with cash, holdings, buildings and state, the
// current player marked; and the line above the log that says whose turn it
// is and how many actions are left.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "client_state.h"

namespace tolvane::client {

struct PlayerRow {
    std::string marker;     // kCurrentMarker on the current player's row during a game, else empty
    std::string name;       // the own name followed by " (you)"
    std::string cash;       // "$5"
    std::string resources;  // the own stock; another player's as a peek last showed it, else empty
    std::string buildings;  // "Guild (1), Walls (2)"
    std::string status;     // "Ready" or "Not ready" in the lobby, "In jail" during a game
    bool current = false;
    bool own = false;
    bool peeked = false;  // `resources` is a peek's sighting, not the present stock
    bool operator==(const PlayerRow&) const = default;
};

inline constexpr const char* kCurrentMarker = "\u25B6";

// One row per player below the count, in index order.
std::vector<PlayerRow> playersPanel(const ClientState& state);

// "Wood 3, Stone 0, Clay 1, Iron 2"
std::string stockText(const std::array<std::uint8_t, kResourceCount>& res);
// "Guild (1), Walls (2)": every building of which the player owns one or more.
std::string buildingsText(const PlayerRecord& player);

// "Your turn: 2 actions left", "Greta's turn", and what stands in for a turn
// before a game, after it and without a connection.
std::string turnBanner(const ClientState& state);

// The main window's title: "Your turn - Tolvane" while the own turn runs, so
// that the taskbar tells it too; "Tolvane" otherwise.
inline constexpr const char* kWindowTitle = "Tolvane";
std::string windowTitle(const ClientState& state);

}  // namespace tolvane::client
