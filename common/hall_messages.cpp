/*
 * Packs and unpacks the fixed-layout payloads of the hall's messages: table listings, player
 * statistics, and the requests that name a table or template. Text travels in zero-filled fields
 * that always end in a NUL, and 16-bit counts travel low byte first. Decoders refuse a wrong type
 * or a short payload, read the fields in the order the encoders write them, and ignore any bytes
 * past them.
 */
#include "hall_messages.h"

#include <algorithm>

#include "frames.h"

namespace tolvane {

namespace {

// `text` in a zero-filled field of `size` bytes, cut to leave a NUL.
void putText(std::uint8_t* field, std::size_t size, std::string_view text) {
    // The zero fill comes first and at most size - 1 bytes are copied, so the field's last byte is
    // always a NUL and a short text leaves no old bytes behind.
    std::fill_n(field, size, 0);
    std::copy_n(text.begin(), std::min(text.size(), size - 1), field);
}

// Stops at the first NUL, or at the field's end when there is none, so a full field still decodes.
std::string textIn(const std::uint8_t* field, std::size_t size) {
    const auto* end = std::find(field, field + size, std::uint8_t{0});
    return std::string(field, end);
}

// Low byte first: 300 travels as 0x2C, 0x01.
void put16(std::uint8_t* at, std::uint16_t v) {
    at[0] = static_cast<std::uint8_t>(v & 0xFF);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}

std::uint16_t get16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }

}  // namespace

// Seven one-byte counts come first, then the name at offset 7 and the rules right after its
// kNameFieldSize bytes; a name or rules too long is cut to leave its NUL.
Message TableInfo::encode() const {
    std::array<std::uint8_t, kTableInfoBytes> p{};
    p[0] = tables;
    p[1] = place;
    p[2] = static_cast<std::uint8_t>(state);
    p[3] = players;
    p[4] = seats;
    p[5] = bots;
    p[6] = watchers;
    putText(p.data() + 7, kNameFieldSize, name);
    putText(p.data() + 7 + kNameFieldSize, kTableRulesBytes, rules);
    return makeMessage(MsgTableInfo, p);
}

std::optional<TableInfo> TableInfo::decode(const Message& m) {
    if (m.type() != MsgTableInfo || m.length() < kTableInfoBytes) return std::nullopt;
    const std::uint8_t* p = m.payload();
    TableInfo t;
    t.tables = p[0];
    t.place = p[1];
    // A state byte above 2 reads as Lobby rather than failing the decode.
    t.state = p[2] <= 2 ? static_cast<TableState>(p[2]) : TableState::Lobby;
    t.players = p[3];
    t.seats = p[4];
    t.bots = p[5];
    t.watchers = p[6];
    t.name = textIn(p + 7, kNameFieldSize);
    t.rules = textIn(p + 7 + kNameFieldSize, kTableRulesBytes);
    return t;
}

Message PlayerStats::encode() const {
    std::array<std::uint8_t, kPlayerStatsBytes> p{};
    p[0] = table;
    put16(p.data() + 1, games);
    put16(p.data() + 3, wins);
    put16(p.data() + 5, meanTurnsTenths);
    putText(p.data() + 7, kNameFieldSize, name);
    return makeMessage(MsgPlayerStats, p);
}

std::optional<PlayerStats> PlayerStats::decode(const Message& m) {
    if (m.type() != MsgPlayerStats || m.length() < kPlayerStatsBytes) return std::nullopt;
    const std::uint8_t* p = m.payload();
    PlayerStats s;
    s.table = p[0];
    s.games = get16(p + 1);
    s.wins = get16(p + 3);
    s.meanTurnsTenths = get16(p + 5);
    s.name = textIn(p + 7, kNameFieldSize);
    return s;
}

// Any byte outside the enum, 0 included, matches no case and falls through to "refused".
std::string_view hallRefusalText(std::uint8_t reason) {
    switch (static_cast<HallRefusal>(reason)) {
        case HallRefusal::NoSuchTable:
            return "no table of that name";
        case HallRefusal::TableFull:
            return "the table is full";
        case HallRefusal::NoSuchTemplate:
            return "no table template of that name";
        case HallRefusal::TooManyTables:
            return "the hall runs as many tables as it may";
        case HallRefusal::NotPlaying:
            return "the table is not playing";
        case HallRefusal::AlreadySeated:
            return "already at a table";
    }
    return "refused";
}

// The payload is exactly the name field, so requestedName() finds the name at offset 0.
Message tableRequest(std::uint8_t type, std::string_view name) {
    std::array<std::uint8_t, kNameFieldSize> p{};
    putText(p.data(), p.size(), name);
    return makeMessage(type, p);
}

Message openTableRequest(int bots, std::string_view templateName) {
    std::array<std::uint8_t, 1 + kNameFieldSize> p{};
    // The bots count must fit one byte: 300 travels as 255, and -1 as 0.
    p[0] = static_cast<std::uint8_t>(std::clamp(bots, 0, 255));
    putText(p.data() + 1, kNameFieldSize, templateName);
    return makeMessage(MsgOpenTable, p);
}

std::string requestedName(const Message& m) {
    // MsgOpenTable has its bots byte before the name; every other type is read from the payload's
    // start, and a payload shorter than offset plus the field gives an empty name.
    const int offset = m.type() == MsgOpenTable ? 1 : 0;
    if (m.length() < offset + kNameFieldSize) return {};
    return textIn(m.payload() + offset, kNameFieldSize);
}

}  // namespace tolvane
