#include "event_lines.h"

#include <algorithm>

#include "main_window_model.h"
#include "text_format.h"

namespace tolvane::client {

namespace {

bool anyAbove0(const std::array<int, kResourceCount>& a) {
    return std::any_of(a.begin(), a.end(), [](int v) { return v > 0; });
}

std::string subject(const ClientState& state, int index) { return state.isOwn(index) ? "You" : state.name(index); }

bool pending(const ClientState& state, std::uint8_t type) {
    return state.pendingRequest && state.pendingRequest->type() == type;
}

}  // namespace

void noteSentRequest(ClientState& state, const Message& m) {
    // A purchase of nothing changes no record, so nothing would tell it apart
    // from a refusal.
    const bool buysSomething = m.type() == MsgBuyResources &&
                               std::any_of(m.payload(), m.payload() + m.length(), [](auto b) { return b != 0; });
    if (m.type() == MsgTrade || buysSomething) state.pendingRequest = m;
}

std::vector<std::string> recordChangeLines(ClientState& state, int index, const PlayerRecord& before) {
    const PlayerRecord& after = state.player(index);
    const std::string who = subject(state, index);
    if (state.announcedWinner == index) {
        state.announcedWinner = -1;
        // Only a Palace built or everybody else leaving ends a game. The
        // record that shows the Palace may come just before the game-over
        // message or just after it, so the Palace is looked for since the
        // turn began as well.
        const bool palaceThisTurn =
            state.buildingsAtTurnStart &&
            after.bld[Palace] > (*state.buildingsAtTurnStart)[static_cast<std::size_t>(index)][Palace];
        if (after.bld[Palace] > before.bld[Palace] || palaceThisTurn)
            return {who + " built the Palace and won the game\n"};
        return {who + " won the game\n"};
    }
    if (state.phase != ClientState::Phase::Playing || !state.turnBegun || index != state.currentPlayer) return {};
    std::array<int, kResourceCount> gained{}, given{};
    for (std::size_t k = 0; k < kResourceCount; ++k) {
        const int change = after.res[k] - before.res[k];
        if (change > 0)
            gained[k] = change;
        else
            given[k] = -change;
    }
    // Cash is spent on nothing but resources bought from the bank.
    if (after.cash < before.cash && anyAbove0(gained)) {
        if (index == state.ownIndex && pending(state, MsgBuyResources)) state.pendingRequest.reset();
        return {who + " bought " + amountsWithNames(gained) + " for " + money(before.cash - after.cash) + "\n"};
    }
    const bool onlyResourcesMoved =
        after.cash == before.cash && after.bld == before.bld && (anyAbove0(gained) || anyAbove0(given));
    if (index == state.ownIndex && pending(state, MsgTrade) && onlyResourcesMoved) {
        state.pendingRequest.reset();
        return {"You traded " + amountsWithNames(given) + " to the bank for " + amountsWithNames(gained) + "\n"};
    }
    return {};
}

std::optional<std::string> refusedRequestLine(ClientState& state) {
    if (!state.pendingRequest) return std::nullopt;
    const bool trade = state.pendingRequest->type() == MsgTrade;
    state.pendingRequest.reset();
    // The server answers every request with MsgActions; a carried-out one
    // changed the own record first.
    return trade ? "The bank refused your trade; it cost an action all the same\n" : "Your purchase was refused\n";
}

std::vector<std::string> jailSkipLines(const ClientState& state, int previous, int next) {
    const int n = state.count();
    if (!state.turnBegun || n == 0 || previous >= n) return {};
    std::vector<std::string> lines;
    for (int j = (previous + 1) % n, steps = 0; j != next && steps < n; j = (j + 1) % n, ++steps)
        if (state.jailedThisTurn[static_cast<std::size_t>(j)])
            lines.push_back(subject(state, j) + " sat out a turn in jail\n");
    return lines;
}

}  // namespace tolvane::client
