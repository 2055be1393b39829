#include "records.h"

#include <algorithm>
#include <cstring>

namespace tolvane {

// Fixed-size copies field by field: the compiler turns each into a move or two.
void PlayerRecord::encode(std::uint8_t* out) const {
    std::memcpy(out, name.data(), kNameFieldSize);
    out[20] = ready;
    out[21] = jailed;
    out[22] = cash;
    std::memcpy(out + 23, res.data(), kResourceCount);
    std::memcpy(out + 27, bld.data(), kBuildingCount);
}

PlayerRecord PlayerRecord::decode(const std::uint8_t* in) {
    PlayerRecord p;
    std::memcpy(p.name.data(), in, kNameFieldSize);
    p.ready = in[20];
    p.jailed = in[21];
    p.cash = in[22];
    std::memcpy(p.res.data(), in + 23, kResourceCount);
    std::memcpy(p.bld.data(), in + 27, kBuildingCount);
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

// A table of amounts is kMaxPlayers rows of kResourceCount signed bytes, row
// after row, each byte sent as its two's complement: the same bytes in the
// same order as the table holds them.
using AmountsTable = std::array<Amounts, kMaxPlayers>;
static_assert(sizeof(AmountsTable) == kMaxPlayers * kResourceCount, "an amounts table holds its bytes only");

static void encodeAmounts(const AmountsTable& table, std::uint8_t* out) {
    std::memcpy(out, table.data(), sizeof(AmountsTable));
}

static void decodeAmounts(const std::uint8_t* in, AmountsTable& table) {
    std::memcpy(table.data(), in, sizeof(AmountsTable));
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
    std::memcpy(out, invited.data(), kMaxPlayers);
    out[8] = static_cast<std::uint8_t>(initiator);
    out[9] = target;
    out[10] = building;
    encodeAmounts(pledges, out + 11);
}

ConspiracyRecord ConspiracyRecord::decode(const std::uint8_t* in) {
    ConspiracyRecord c;
    std::memcpy(c.invited.data(), in, kMaxPlayers);
    c.initiator = static_cast<std::int8_t>(in[8]);
    c.target = in[9];
    c.building = in[10];
    decodeAmounts(in + 11, c.pledges);
    return c;
}

}  // namespace tolvane
