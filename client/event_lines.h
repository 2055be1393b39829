// Log sentences for outcomes the server tells only through the players'
// records: a purchase, the own trade with the bank, the Palace that wins the
// game, and a turn lost in jail. The main window's message handlers call
// these with the state before and after a message.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "action_models.h"
#include "client_state.h"

namespace tolvane::client {

// Remembers a request the own player sent whose outcome only the records
// tell (MsgTrade, and MsgBuyResources for anything at all); other frames are
// not remembered.
void noteSentRequest(ClientState& state, const Message& m);

// What a new record of player `index` tells, given its record before the
// message: a purchase during a turn (cash spent on resources), the own
// pending trade carried out, or how the announced winner won. Clears what it
// has told about (the pending request, the announced winner).
std::vector<std::string> recordChangeLines(ClientState& state, int index, const PlayerRecord& before);

// MsgActions while an own request is still pending: the server refused it.
std::optional<std::string> refusedRequestLine(ClientState& state);

// MsgTurnStart passing from player `previous` to `next`: one line for each
// player passed over who was in jail during the turn that ended. Nothing for
// the first turn of a game.
std::vector<std::string> jailSkipLines(const ClientState& state, int previous, int next);

}  // namespace tolvane::client
