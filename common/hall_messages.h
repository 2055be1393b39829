// The payloads of the hall's messages. A hall is one process behind one
// port that runs many tables; it greets every connection with MsgHall and
// answers these requests before the connection sits at a table:
//   MsgListTables      -> one MsgTableInfo per table (a single one with
//                         `tables` 0 when none is open), then a
//                         MsgPlayerStats for every seated player;
//   MsgJoinTable NAME  -> seated at that table (or queued while it plays);
//   MsgWatchTable NAME -> queued at that table and watching its game;
//   MsgOpenTable N T   -> a new table from template T (the first one when
//                         T is empty), N bots seated, and
//                         the requester seated at it.
// A request that cannot be met is answered with MsgHallRefused. Peers that
// never send a request play as at a single table.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol.h"

namespace tolvane {

inline constexpr std::uint8_t kHallProtocolVersion = 1;
inline constexpr int kTableRulesBytes = 44;
inline constexpr int kTableInfoBytes = 7 + kNameFieldSize + kTableRulesBytes;
inline constexpr int kPlayerStatsBytes = 7 + kNameFieldSize;
// MsgPlayerStats for a player at the peer's own table rather than a listed one.
inline constexpr std::uint8_t kOwnTable = 0xFF;

enum class TableState : std::uint8_t { Lobby = 0, Playing = 1, Result = 2 };

struct TableInfo {
    std::uint8_t tables = 0;  // tables in the list; 0: none is open
    std::uint8_t place = 0;   // this one's place in the list, from 0
    TableState state = TableState::Lobby;
    std::uint8_t players = 0;  // seated, bots included
    std::uint8_t seats = 0;    // the most players the table takes
    std::uint8_t bots = 0;     // seated bots the hall runs itself
    std::uint8_t watchers = 0;
    std::string name;   // at most kNameFieldSize - 1 bytes travel
    std::string rules;  // the rules in short; at most kTableRulesBytes - 1 bytes travel

    Message encode() const;
    // Nothing when `m` is not a MsgTableInfo of the full length.
    static std::optional<TableInfo> decode(const Message& m);
    bool operator==(const TableInfo&) const = default;
};

struct PlayerStats {
    std::uint8_t table = kOwnTable;  // place in the list, or kOwnTable
    std::uint16_t games = 0;         // finished games played under this name
    std::uint16_t wins = 0;
    std::uint16_t meanTurnsTenths = 0;  // mean turns of those games, in tenths
    std::string name;

    Message encode() const;
    static std::optional<PlayerStats> decode(const Message& m);
    bool operator==(const PlayerStats&) const = default;
};

enum class HallRefusal : std::uint8_t {
    NoSuchTable = 1,
    TableFull = 2,  // every seat taken and the queue full
    NoSuchTemplate = 3,
    TooManyTables = 4,  // the hall runs as many tables as it may
    NotPlaying = 5,     // nothing to watch: the table is in its lobby
    AlreadySeated = 6,  // the connection sits at a table already
};
// "no table of that name", ... for logs and windows; "refused" for a value
// outside the enum.
std::string_view hallRefusalText(std::uint8_t reason);

// A request naming a table or template: the name in its 20-byte field.
Message tableRequest(std::uint8_t type, std::string_view name);
Message openTableRequest(int bots, std::string_view templateName);
// The name carried by a MsgJoinTable, MsgWatchTable or MsgOpenTable (after
// the bots byte); empty when the payload is too short.
std::string requestedName(const Message& m);

}  // namespace tolvane
