#include "client_state.h"

#include <algorithm>

#include "text_format.h"

namespace tolvane {

namespace {

const PlayerRecord kNoPlayer{};

// Overwrites the encoded form of `record` with payload bytes [offset, N).
template <typename Record>
void overwrite(Record& record, const Message& m, int offset) {
    std::array<std::uint8_t, kMaxPayload + 1> bytes{};
    record.encode(bytes.data());
    const int n = std::min<int>(m.length() - offset, static_cast<int>(Record::kSize));
    if (n <= 0) return;
    std::copy_n(m.payload() + offset, n, bytes.begin());
    record = Record::decode(bytes.data());
}

}  // namespace

const PlayerRecord& ClientState::own() const { return player(ownIndex); }

const PlayerRecord& ClientState::player(int index) const {
    return isPlayer(index) ? players[static_cast<std::size_t>(index)] : kNoPlayer;
}

std::string ClientState::name(int index) const { return displayText(player(index).nameView()); }

void ClientState::storePlayerInfo(const Message& m) {
    if (m.length() < 2) return;
    playerCount = m.at(0);
    const int index = m.at(1);
    if (!isPlayer(index)) return;
    overwrite(players[static_cast<std::size_t>(index)], m, 2);
}

void ClientState::storeRules(const Message& m) { overwrite(rules, m, 0); }

void ClientState::storeAuction(const Message& m) { overwrite(auction, m, 0); }

void ClientState::storeConspiracy(const Message& m, int offset) { overwrite(conspiracy, m, offset); }

int cashValue(const Rules& rules, const Amounts& amounts) {
    int sum = 0;
    for (std::size_t k = 0; k < kResourceCount; ++k) sum += amounts[k] * rules.price[k];
    return sum;
}

int conspiracyCost(const Rules& rules, int building) {
    if (building < 0 || building >= kBuildingCount) return 0;
    int sum = 0;
    for (std::size_t k = 0; k < kResourceCount; ++k)
        sum += rules.cost[static_cast<std::size_t>(building)][k] * rules.price[k];
    return static_cast<int>(static_cast<float>(sum) * rules.destroyCost);
}

}  // namespace tolvane
