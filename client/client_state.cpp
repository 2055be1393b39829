/*
 * Implements ClientState's bounds-checked readers, the store functions that decode whole records
 * from server messages into it, and two figures computed from the rules. Every player reader falls
 * back to one shared empty record, so callers get a valid reference for any index. sighting()
 * pairs a stored peek with the name it was taken under.
 */
#include "client_state.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "messages.h"
#include "text_format.h"

namespace tolvane::client {

namespace {

// One static empty record handed out for every unusable index, so the references returned never
// dangle.
const PlayerRecord kNoPlayer{};

}  // namespace

const PlayerRecord& ClientState::own() const { return watching ? kNoPlayer : player(ownIndex); }

const PlayerRecord& ClientState::player(int index) const {
    return isPlayer(index) ? players[static_cast<std::size_t>(index)] : kNoPlayer;
}

std::string ClientState::name(int index) const { return displayText(player(index).nameView()); }

int ClientState::ownStock(int resource) const {
    return resource >= 0 && resource < kResourceCount ? own().res[static_cast<std::size_t>(resource)] : 0;
}

const ClientState::Sighting* ClientState::sighting(int index) const {
    if (!isPlayer(index)) return nullptr;
    const std::optional<Sighting>& s = peeked[static_cast<std::size_t>(index)];
    // A peek is returned only while the seat still bears the name it was taken under; a different
    // player now in that seat gets null, not the old stocks.
    return s && s->name == name(index) ? &*s : nullptr;
}

void ClientState::storePlayerInfo(const Message& m) {
    // The count is stored even when the index lies outside the table and the record is dropped.
    playerCount = m.at(0);
    const int index = m.at(1);
    if (!isPlayer(index)) return;
    players[static_cast<std::size_t>(index)] = recordAt<PlayerRecord>(m, 2);
}

void ClientState::storeRules(const Message& m) { rules = recordAt<Rules>(m); }

void ClientState::storeAuction(const Message& m) { auction = recordAt<AuctionRecord>(m); }

void ClientState::storeConspiracy(const Message& m, int offset) { conspiracy = recordAt<ConspiracyRecord>(m, offset); }

int saturatedInt(double value) {
    if (std::isnan(value)) return 0;
    constexpr double kLow = std::numeric_limits<int>::min();
    constexpr double kHigh = std::numeric_limits<int>::max();
    // Clamping in double before the cast keeps the conversion in range; the cast truncates toward
    // zero, so 2.9 gives 2, -2.9 gives -2 and 1e12 gives the int maximum.
    return static_cast<int>(std::clamp(value, kLow, kHigh));
}

int conspiracyCost(const Rules& rules, int building) {
    if (building < 0 || building >= kBuildingCount) return 0;
    int sum = 0;
    for (std::size_t k = 0; k < kResourceCount; ++k)
        sum += rules.cost[static_cast<std::size_t>(building)][k] * rules.price[k];
    // Costs {1,2,0,0} at prices 10 and 5 for the first two resources sum to 20; a factor of 1.5
    // makes 30.
    return saturatedInt(static_cast<double>(static_cast<float>(sum) * rules.destroyCost));
}

}  // namespace tolvane::client
