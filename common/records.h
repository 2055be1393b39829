// The records that travel inside messages, each with explicit byte-exact
// encode and decode functions. Network buffers are never cast to these types.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "protocol.h"

namespace tolvane {

using Amounts = std::array<std::int8_t, kResourceCount>;

// Public state of one player, as sent in MsgPlayerInfo.
struct PlayerRecord {
    std::array<char, kNameFieldSize> name{};  // NUL-terminated, at most 19 characters
    std::uint8_t ready = 0;
    std::uint8_t jailed = 0;
    std::uint8_t cash = 0;
    std::array<std::uint8_t, kResourceCount> res{};
    std::array<std::uint8_t, kBuildingCount> bld{};

    static constexpr std::size_t kSize = 34;
    void encode(std::uint8_t* out) const;
    static PlayerRecord decode(const std::uint8_t* in);

    // The name up to its first NUL (never past the 20-byte field).
    std::string_view nameView() const {
        const auto end = std::find(name.begin(), name.end(), '\0');
        return std::string_view(name.data(), static_cast<std::size_t>(end - name.begin()));
    }
    // Copies at most 19 bytes and terminates.
    void setName(std::string_view newName);

    bool operator==(const PlayerRecord&) const = default;
};

// An open auction: the auctioneer's lot and every other player's latest bid.
struct AuctionRecord {
    std::int8_t auctioneer = -1;
    std::array<Amounts, kMaxPlayers> offers{};

    AuctionRecord() { clear(); }
    // No auction: auctioneer -1 and every offer byte -1.
    void clear();

    static constexpr std::size_t kSize = 33;
    void encode(std::uint8_t* out) const;
    static AuctionRecord decode(const std::uint8_t* in);

    bool operator==(const AuctionRecord&) const = default;

private:
    // For decode, which writes every field: nothing to clear first.
    struct Unset {};
    explicit AuctionRecord(Unset) {}
};

// A proposed conspiracy: who is invited, against whom, which building, and the
// pledges. A pledge counts only when its first byte is 0 or more; -1 means no
// pledge yet and -2 a declined invitation.
struct ConspiracyRecord {
    std::array<std::uint8_t, kMaxPlayers> invited{};
    std::int8_t initiator = -1;
    std::uint8_t target = 0;
    std::uint8_t building = 0;
    std::array<Amounts, kMaxPlayers> pledges{};

    static constexpr std::int8_t kNoPledge = -1;
    static constexpr std::int8_t kDeclined = -2;

    ConspiracyRecord() { clear(); }
    // No conspiracy: nobody invited, initiator -1, every pledge byte -1.
    void clear();
    bool pledged(int player) const { return pledges[static_cast<std::size_t>(player)][0] >= 0; }

    static constexpr std::size_t kSize = 43;
    void encode(std::uint8_t* out) const;
    static ConspiracyRecord decode(const std::uint8_t* in);

    bool operator==(const ConspiracyRecord&) const = default;
};

// Overwrites the leading bytes of a record's encoded form with `length` received
// bytes (at most the record's size): a payload shorter than the record leaves
// the fields it does not reach as they were, and nothing is read past `length`.
template <typename Record>
void overlayRecord(Record& record, const std::uint8_t* data, int length) {
    if (length <= 0) return;
    // A payload that covers the whole record leaves nothing of the old one:
    // it is decoded as it stands, with no round trip through the old bytes.
    if (static_cast<std::size_t>(length) >= Record::kSize) {
        record = Record::decode(data);
        return;
    }
    std::array<std::uint8_t, Record::kSize> bytes{};
    record.encode(bytes.data());
    const auto n = std::min(static_cast<std::size_t>(length), Record::kSize);
    std::copy_n(data, n, bytes.begin());
    record = Record::decode(bytes.data());
}

// Fixed-size copies field by field, here where every caller can inline them:
// a player's record is encoded or decoded for every MsgPlayerInfo.
inline void PlayerRecord::encode(std::uint8_t* out) const {
    std::memcpy(out, name.data(), kNameFieldSize);
    out[20] = ready;
    out[21] = jailed;
    out[22] = cash;
    std::memcpy(out + 23, res.data(), kResourceCount);
    std::memcpy(out + 27, bld.data(), kBuildingCount);
}

inline PlayerRecord PlayerRecord::decode(const std::uint8_t* in) {
    PlayerRecord p;
    std::memcpy(p.name.data(), in, kNameFieldSize);
    p.ready = in[20];
    p.jailed = in[21];
    p.cash = in[22];
    std::memcpy(p.res.data(), in + 23, kResourceCount);
    std::memcpy(p.bld.data(), in + 27, kBuildingCount);
    return p;
}

// A table of amounts, one row per player (offers, pledges), travels row after
// row, each amount as its two's-complement byte: the bytes the table holds.
using AmountsTable = std::array<Amounts, kMaxPlayers>;
static_assert(sizeof(AmountsTable) == kMaxPlayers * kResourceCount, "an amounts table holds its bytes only");

inline void encodeAmounts(const AmountsTable& table, std::uint8_t* out) {
    std::memcpy(out, table.data(), sizeof(AmountsTable));
}

inline void decodeAmounts(const std::uint8_t* in, AmountsTable& table) {
    std::memcpy(table.data(), in, sizeof(AmountsTable));
}

inline void AuctionRecord::clear() {
    auctioneer = -1;
    for (auto& offer : offers) offer.fill(-1);
}

inline void AuctionRecord::encode(std::uint8_t* out) const {
    out[0] = static_cast<std::uint8_t>(auctioneer);
    encodeAmounts(offers, out + 1);
}

inline AuctionRecord AuctionRecord::decode(const std::uint8_t* in) {
    AuctionRecord a{Unset{}};
    a.auctioneer = static_cast<std::int8_t>(in[0]);
    decodeAmounts(in + 1, a.offers);
    return a;
}

static_assert(PlayerRecord::kSize == kNameFieldSize + 3 + kResourceCount + kBuildingCount);
static_assert(sizeof(PlayerRecord) == PlayerRecord::kSize, "PlayerRecord holds bytes only");
static_assert(AuctionRecord::kSize == 1 + kMaxPlayers * kResourceCount);
static_assert(ConspiracyRecord::kSize == kMaxPlayers + 3 + kMaxPlayers * kResourceCount);
static_assert(2 + 2 + PlayerRecord::kSize <= kMaxPayload + 2, "MsgPlayerInfo fits a frame");
static_assert(1 + ConspiracyRecord::kSize <= kMaxPayload, "MsgConspiracyDecide fits a frame");

}  // namespace tolvane
