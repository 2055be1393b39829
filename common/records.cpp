#include "records.h"

#include <algorithm>
#include <cstring>

namespace tolvane {

void PlayerRecord::encode(std::uint8_t* out) const {
    std::memcpy(out, name.data(), kNameFieldSize);
    out[20] = ready;
    out[21] = jailed;
    out[22] = cash;
    std::copy(res.begin(), res.end(), out + 23);
    std::copy(bld.begin(), bld.end(), out + 27);
}

PlayerRecord PlayerRecord::decode(const std::uint8_t* in) {
    PlayerRecord p;
    std::memcpy(p.name.data(), in, kNameFieldSize);
    p.ready = in[20];
    p.jailed = in[21];
    p.cash = in[22];
    std::copy_n(in + 23, kResourceCount, p.res.begin());
    std::copy_n(in + 27, kBuildingCount, p.bld.begin());
    return p;
}

std::string_view PlayerRecord::nameView() const {
    const auto end = std::find(name.begin(), name.end(), '\0');
    return std::string_view(name.data(), static_cast<std::size_t>(end - name.begin()));
}

void PlayerRecord::setName(std::string_view newName) {
    name.fill('\0');
    const std::size_t n = std::min<std::size_t>(newName.size(), kNameFieldSize - 1);
    std::memcpy(name.data(), newName.data(), n);
}

static void encodeAmounts(const std::array<Amounts, kMaxPlayers>& table, std::uint8_t* out) {
    for (std::size_t i = 0; i < kMaxPlayers; ++i)
        for (std::size_t k = 0; k < kResourceCount; ++k) out[4 * i + k] = static_cast<std::uint8_t>(table[i][k]);
}

static void decodeAmounts(const std::uint8_t* in, std::array<Amounts, kMaxPlayers>& table) {
    for (std::size_t i = 0; i < kMaxPlayers; ++i)
        for (std::size_t k = 0; k < kResourceCount; ++k) table[i][k] = static_cast<std::int8_t>(in[4 * i + k]);
}

void AuctionRecord::clear() {
    auctioneer = -1;
    for (auto& offer : offers) offer.fill(-1);
}

void AuctionRecord::encode(std::uint8_t* out) const {
    out[0] = static_cast<std::uint8_t>(auctioneer);
    encodeAmounts(offers, out + 1);
}

AuctionRecord AuctionRecord::decode(const std::uint8_t* in) {
    AuctionRecord a;
    a.auctioneer = static_cast<std::int8_t>(in[0]);
    decodeAmounts(in + 1, a.offers);
    return a;
}

void ConspiracyRecord::clear() {
    invited.fill(0);
    initiator = -1;
    target = 0;
    building = 0;
    for (auto& pledge : pledges) pledge.fill(kNoPledge);
}

void ConspiracyRecord::encode(std::uint8_t* out) const {
    std::copy(invited.begin(), invited.end(), out);
    out[8] = static_cast<std::uint8_t>(initiator);
    out[9] = target;
    out[10] = building;
    encodeAmounts(pledges, out + 11);
}

ConspiracyRecord ConspiracyRecord::decode(const std::uint8_t* in) {
    ConspiracyRecord c;
    std::copy_n(in, kMaxPlayers, c.invited.begin());
    c.initiator = static_cast<std::int8_t>(in[8]);
    c.target = in[9];
    c.building = in[10];
    decodeAmounts(in + 11, c.pledges);
    return c;
}

}  // namespace tolvane
