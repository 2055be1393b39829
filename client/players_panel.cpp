/*
 * Turns the client state into the main window's player text: one row per player, the banner above
 * the log and the window title. playersPanel walks the player indices in order and builds each row
 * from cash, stock, buildings and a status chosen by phase. turnBanner picks its line by phase
 * first, then by whether the turn has begun, whose turn it is and how many actions are left. All
 * functions only read the state.
 */
#include "players_panel.h"

#include "main_window_model.h"
#include "text_format.h"

namespace tolvane::client {

// Every resource appears in index order, zero amounts included.
std::string stockText(const std::array<std::uint8_t, kResourceCount>& res) {
    std::vector<std::string> parts;
    for (int k = 0; k < kResourceCount; ++k)
        parts.push_back(resourceName(k) + format(" %d", res[static_cast<std::size_t>(k)]));
    return join(parts, ", ");
}

std::string buildingsText(const PlayerRecord& player) {
    std::vector<std::string> parts;
    for (int b = 0; b < kBuildingCount; ++b) {
        const int n = player.bld[static_cast<std::size_t>(b)];
        // Buildings the player owns none of are left out.
        if (n >= 1) parts.push_back(buildingName(b) + format(" (%d)", n));
    }
    return join(parts, ", ");
}

namespace {

using Phase = ClientState::Phase;

bool inLobby(const ClientState& state) { return state.phase == Phase::Lobby || state.phase == Phase::Connecting; }

std::string statusText(const ClientState& state, int index, const PlayerRecord& p) {
    // Checks run in this order: the lobby wins, a held seat counts only while Playing, then game
    // over, then jail.
    if (inLobby(state)) return p.ready != 0 ? "Ready" : "Not ready";
    if (const int held = state.seatHeld[static_cast<std::size_t>(index)]; held > 0 && state.phase == Phase::Playing)
        return format("Connection lost (seat held %d s)", held);
    if (state.phase == Phase::GameOver) return p.ready != 0 ? "Ready for the next game" : "";
    return p.jailed != 0 ? "In jail" : "";
}

}  // namespace

std::vector<PlayerRow> playersPanel(const ClientState& state) {
    std::vector<PlayerRow> rows;
    // The current player is marked only once a turn has begun in a running game.
    const bool inGame = state.phase == Phase::Playing && state.turnBegun;
    for (int i = 0; i < state.count(); ++i) {
        const PlayerRecord& p = state.player(i);
        PlayerRow row;
        row.own = state.isOwn(i);
        row.current = inGame && i == state.currentPlayer;
        row.marker = row.current ? kCurrentMarker : "";
        row.name = state.name(i) + (row.own ? " (you)" : "");
        row.cash = money(p.cash);
        if (row.own) {
            row.resources = stockText(p.res);
        } else if (const ClientState::Sighting* seen = state.sighting(i)) {
            row.resources = stockText(seen->res) + " (peeked)";
            row.peeked = true;
        }
        row.buildings = buildingsText(p);
        row.status = statusText(state, i, p);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string turnBanner(const ClientState& state) {
    if (state.watching) return kWatchingText;
    switch (state.phase) {
        case Phase::Connecting:
            return state.queuePlace > 0 ? queueText(state) : "Connecting to the server";
        case Phase::Lobby:
            return "In the lobby: press Ready to start";
        case Phase::GameOver:
            // A negative winner means no winner is named, so just "Game over".
            if (state.winner < 0) return "Game over";
            return state.isOwn(state.winner) ? "Game over: you have won"
                                             : "Game over: " + state.name(state.winner) + " has won";
        case Phase::Disconnected:
            return "Connection lost";
        case Phase::Playing:
            break;
    }
    if (!state.turnBegun) return "The game is starting";
    if (!state.isOwnTurn()) return state.name(state.currentPlayer) + "'s turn";
    // Until the action count is fresh, no number is shown.
    if (!state.actionsFresh) return "Your turn";
    const int left = state.actionsLeft;
    if (left == 1) return "Your turn: 1 action left";
    // Zero or fewer gives "no actions left"; 3 gives "Your turn: 3 actions left".
    if (left <= 0) return "Your turn: no actions left";
    return format("Your turn: %d actions left", left);
}

std::string windowTitle(const ClientState& state) {
    // Uses the same conditions under which turnBanner shows the own turn.
    const bool ownTurn = state.phase == Phase::Playing && state.turnBegun && state.isOwnTurn();
    return ownTurn ? std::string("Your turn - ") + kWindowTitle : kWindowTitle;
}

}  // namespace tolvane::client
