// The message catalogue: for every message type its code, its name, which way
// it travels and how long its payload must be, with the fields it holds. Every
// program reads a received frame against this table once, before any handler
// sees it, and a frame whose payload is shorter than its type needs is dropped
// (the server refuses it). A payload longer than needed is taken, and the bytes
// past what its type holds are ignored. A new message type is one more entry
// in kMessages.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "hall_messages.h"
#include "protocol.h"
#include "records.h"
#include "rules.h"

namespace tolvane {

// Which way a frame travels.
enum class Direction : std::uint8_t { ToPlayer = 0, ToServer = 1 };

// Who may send a message type.
enum class Sender : std::uint8_t { Server, Player, Both };

enum class LengthRule : std::uint8_t {
    NotSent,  // the type does not travel this way
    Exact,    // `length` bytes
    AtLeast,  // `length` bytes or more, every one of them read
    Any,      // any payload, none needed
    // `length` bytes, or a longer second form that needs `longForm` bytes:
    // a payload between the two is a second form cut short.
    ShortOrLong,
};

// The payload of a message type in one direction.
struct PayloadRule {
    LengthRule rule = LengthRule::NotSent;
    std::uint8_t length = 0;
    std::uint8_t longForm = 0;
    std::string_view fields;

    constexpr bool travels() const { return rule != LengthRule::NotSent; }
    // Whether a payload of n bytes holds everything its type needs. A type
    // that does not travel this way has no rule to break: the receiving state
    // turns it away as unexpected.
    constexpr bool fits(int n) const {
        switch (rule) {
            case LengthRule::NotSent:
            case LengthRule::Any:
                return true;
            case LengthRule::Exact:
            case LengthRule::AtLeast:
                return n >= length;
            case LengthRule::ShortOrLong:
                return n == length || n >= longForm;
        }
        return true;
    }
};

struct MessageSpec {
    std::uint8_t code;
    std::string_view name;
    PayloadRule toPlayer;
    PayloadRule toServer;

    constexpr Sender sender() const {
        if (toPlayer.travels() && toServer.travels()) return Sender::Both;
        return toPlayer.travels() ? Sender::Server : Sender::Player;
    }
    constexpr const PayloadRule& rule(Direction d) const { return d == Direction::ToPlayer ? toPlayer : toServer; }
};

namespace catalogue {

constexpr PayloadRule none() { return {}; }
constexpr PayloadRule exact(int n, std::string_view fields = {}) {
    return {LengthRule::Exact, static_cast<std::uint8_t>(n), 0, fields};
}
constexpr PayloadRule atLeast(int n, std::string_view fields) {
    return {LengthRule::AtLeast, static_cast<std::uint8_t>(n), 0, fields};
}
constexpr PayloadRule any(std::string_view fields = {}) { return {LengthRule::Any, 0, 0, fields}; }
constexpr PayloadRule shortOrLong(int n, int longForm, std::string_view fields) {
    return {LengthRule::ShortOrLong, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(longForm), fields};
}

constexpr int kAmounts = kResourceCount;
constexpr int kPlayerInfo = 2 + static_cast<int>(PlayerRecord::kSize);
constexpr int kAuction = static_cast<int>(AuctionRecord::kSize);
constexpr int kConspiracy = static_cast<int>(ConspiracyRecord::kSize);
constexpr int kRules = static_cast<int>(Rules::kSize);

}  // namespace catalogue

// Amounts travel as four signed bytes, Wood to Iron. Player indices as one
// byte; a signed one where -1 stands for nobody.
inline constexpr MessageSpec kMessages[] = {
    // clang-format off
    {MsgQuit, "MsgQuit", catalogue::none(), catalogue::any()},
    {MsgName, "MsgName",
     catalogue::exact(1 + kNameFieldSize, "player, name in its 20-byte field"),
     catalogue::any("name bytes, then a NUL")},
    {MsgReady, "MsgReady", catalogue::none(), catalogue::exact(1, "ready (0 or not)")},
    // The server's probe; a player that sends one is refused as unexpected.
    {MsgKeepAlive, "MsgKeepAlive", catalogue::exact(0), catalogue::exact(0)},
    {MsgPlayerInfo, "MsgPlayerInfo", catalogue::exact(catalogue::kPlayerInfo, "player count, player, PlayerRecord"),
     catalogue::none()},
    {MsgGameStart, "MsgGameStart", catalogue::exact(0), catalogue::none()},
    {MsgTurnStart, "MsgTurnStart", catalogue::exact(1, "current player"), catalogue::none()},
    {MsgYourIndex, "MsgYourIndex", catalogue::exact(1, "own player index"), catalogue::none()},
    {MsgBuild, "MsgBuild", catalogue::exact(1, "building (the request, relayed)"), catalogue::exact(1, "building")},
    {MsgTrade, "MsgTrade", catalogue::none(), catalogue::exact(catalogue::kAmounts, "amounts given (negative: taken)")},
    {MsgAuctionOpen, "MsgAuctionOpen", catalogue::exact(catalogue::kAuction, "AuctionRecord"),
     catalogue::exact(catalogue::kAmounts, "lot (positive: offered, negative: wanted)")},
    {MsgAuctionBid, "MsgAuctionBid", catalogue::exact(catalogue::kAuction, "AuctionRecord"),
     catalogue::exact(catalogue::kAmounts, "bid")},
    {MsgSteal, "MsgSteal", catalogue::exact(3, "resource aimed at or taken, victim, StealResult (signed)"),
     catalogue::exact(2, "resource (signed, -1 blind), victim")},
    {MsgRules, "MsgRules", catalogue::exact(catalogue::kRules, "Rules"), catalogue::none()},
    {MsgEndTurn, "MsgEndTurn", catalogue::none(), catalogue::exact(0)},
    {MsgActions, "MsgActions", catalogue::exact(2, "action flags, actions left"), catalogue::none()},
    {MsgGameOver, "MsgGameOver", catalogue::exact(1, "winner"), catalogue::none()},
    {MsgLobby, "MsgLobby", catalogue::exact(0), catalogue::none()},
    {MsgAuctionClose, "MsgAuctionClose", catalogue::exact(1, "winner (signed, -1 unsold)"),
     catalogue::exact(1, "winner (signed, -1 none)")},
    {MsgPeek, "MsgPeek", catalogue::none(), catalogue::exact(0)},
    {MsgBailOffer, "MsgBailOffer", catalogue::exact(1 + catalogue::kAmounts, "player offering, amounts asked"),
     catalogue::exact(1 + catalogue::kAmounts, "jailed player, amounts asked")},
    {MsgCounterOffer, "MsgCounterOffer", catalogue::exact(1 + catalogue::kAmounts, "player offering, amounts offered"),
     catalogue::exact(1 + catalogue::kAmounts, "player offered to, amounts offered")},
    {MsgOfferEcho, "MsgOfferEcho", catalogue::exact(1 + catalogue::kAmounts, "own offer or counter offer, echoed"),
     catalogue::none()},
    {MsgBailAnswer, "MsgBailAnswer",
     catalogue::shortOrLong(1, 2, "jailed player (signed, -1 deal ended); accepted: BailResult (signed) after it"),
     catalogue::shortOrLong(1, 1 + catalogue::kAmounts, "jailed player; accepted: amounts taken after it")},
    {MsgConspiracyOpen, "MsgConspiracyOpen", catalogue::exact(catalogue::kConspiracy, "ConspiracyRecord"),
     catalogue::atLeast(2, "building, target, up to 8 invitation flags (one missing: invited)")},
    {MsgConspiracyPledge, "MsgConspiracyPledge", catalogue::exact(catalogue::kConspiracy, "ConspiracyRecord"),
     catalogue::exact(catalogue::kAmounts, "pledge")},
    {MsgConspiracyDecide, "MsgConspiracyDecide", catalogue::exact(1 + catalogue::kConspiracy,
     "decision (0 off, 1 carried out), ConspiracyRecord"), catalogue::exact(1, "decision (0 decline, 1 carry out)")},
    {MsgRelay, "MsgRelay", catalogue::any("anything, relayed to everybody"), catalogue::any("anything")},
    {MsgChat, "MsgChat", catalogue::exact(2, "player, chat line"), catalogue::exact(1, "chat line")},
    {MsgBuyResources, "MsgBuyResources", catalogue::none(), catalogue::exact(catalogue::kAmounts, "amounts bought")},
    // A connection that came while every seat was taken or a game ran: its
    // place in the queue for a seat (1: the next), and 1 while a game runs.
    {MsgQueued, "MsgQueued", catalogue::exact(2, "place in the queue (1: next), game running (0 or 1)"),
     catalogue::none()},
    // A queued connection asks to watch the game while it waits: from then
    // on it receives what every player sees, and cannot act.
    {MsgWatch, "MsgWatch", catalogue::none(), catalogue::exact(0)},
    // The secret that lets a seated player take its seat back after its
    // connection dropped; sent when the player is seated. All zeros answer
    // a MsgRejoin that was refused: no seat is held for that token.
    {MsgRejoinToken, "MsgRejoinToken", catalogue::exact(kRejoinTokenBytes, "rejoin token (all zero: rejoin refused)"),
     catalogue::none()},
    // A new connection presents its rejoin token to take its seat back.
    {MsgRejoin, "MsgRejoin", catalogue::none(), catalogue::exact(kRejoinTokenBytes, "rejoin token")},
    // A player's connection dropped and its seat is held for it (seconds
    // left, 16 bits little-endian), or it came back (0).
    {MsgSeatHeld, "MsgSeatHeld", catalogue::exact(3, "player, seconds the seat is held (16 bits, 0: back)"),
     catalogue::none()},
    // A hall (many tables behind one port) greets every new connection; a
    // peer that answers with none of the hall's requests is seated at the
    // first table whose lobby has a free seat. Layouts: hall_messages.h.
    {MsgHall, "MsgHall", catalogue::exact(2, "hall protocol version, tables open"), catalogue::none()},
    {MsgListTables, "MsgListTables", catalogue::none(), catalogue::exact(0)},
    {MsgTableInfo, "MsgTableInfo", catalogue::exact(kTableInfoBytes, "TableInfo: one table of the list"),
     catalogue::none()},
    {MsgPlayerStats, "MsgPlayerStats", catalogue::exact(kPlayerStatsBytes, "PlayerStats: a seated player's record"),
     catalogue::none()},
    {MsgJoinTable, "MsgJoinTable", catalogue::none(), catalogue::exact(kNameFieldSize, "table name in its field")},
    {MsgWatchTable, "MsgWatchTable", catalogue::none(), catalogue::exact(kNameFieldSize, "table name in its field")},
    {MsgOpenTable, "MsgOpenTable", catalogue::none(),
     catalogue::exact(1 + kNameFieldSize, "bots to seat, template name in its field")},
    {MsgHallRefused, "MsgHallRefused", catalogue::exact(1, "HallRefusal"), catalogue::none()},
    // clang-format on
};

namespace catalogue {

inline constexpr std::uint8_t kNoEntry = 0xFF;

// For each direction and code: the entry in kMessages that travels that way,
// and the payload lengths it takes, flattened so that reading a frame
// against its rule costs two table reads and no branch on the rule's kind.
struct Index {
    struct Lengths {
        std::uint8_t needs = 0;     // a shorter payload is too short
        std::uint8_t longForm = 0;  // 0, or a payload above `needs` and below this is too short
    };
    std::array<std::array<std::uint8_t, 256>, 2> entry{};
    std::array<std::array<Lengths, 256>, 2> lengths{};
};

constexpr bool tooShort(Index::Lengths l, int n) { return n < l.needs || (n > l.needs && n < l.longForm); }

constexpr Index makeIndex() {
    Index index;
    for (auto& byCode : index.entry) byCode.fill(kNoEntry);
    for (std::size_t k = 0; k < std::size(kMessages); ++k) {
        const MessageSpec& s = kMessages[k];
        for (const Direction d : {Direction::ToPlayer, Direction::ToServer}) {
            const PayloadRule& r = s.rule(d);
            if (!r.travels()) continue;
            const auto way = static_cast<std::size_t>(d);
            index.entry[way][s.code] = static_cast<std::uint8_t>(k);
            if (r.rule != LengthRule::Any) index.lengths[way][s.code] = {r.length, r.longForm};
        }
    }
    return index;
}

inline constexpr Index kIndex = makeIndex();

// The flattened lengths say of every payload what its rule says.
constexpr bool indexKeepsEveryRule() {
    for (const MessageSpec& s : kMessages)
        for (const Direction d : {Direction::ToPlayer, Direction::ToServer})
            for (int n = 0; n <= kMaxPayload && s.rule(d).travels(); ++n)
                if (tooShort(kIndex.lengths[static_cast<std::size_t>(d)][s.code], n) == s.rule(d).fits(n)) return false;
    return true;
}
static_assert(indexKeepsEveryRule());

}  // namespace catalogue

// The entry of a code travelling one way; null for a code that does not.
constexpr const MessageSpec* findMessage(std::uint8_t code, Direction d) {
    const std::uint8_t k = catalogue::kIndex.entry[static_cast<std::size_t>(d)][code];
    return k == catalogue::kNoEntry ? nullptr : &kMessages[k];
}

// Whether a received frame holds less than its type needs: such a frame is
// dropped whole, never read past its payload. A type unknown in this
// direction is not short; the receiver turns it away on its own terms.
// Read for every frame each program receives, so kept to table reads.
inline bool payloadTooShort(const Message& m, Direction d) {
    return catalogue::tooShort(catalogue::kIndex.lengths[static_cast<std::size_t>(d)][m.type()], m.length());
}

// The name of the type that travels `d` with this code; empty for none.
constexpr std::string_view messageName(std::uint8_t code, Direction d) {
    const MessageSpec* s = findMessage(code, d);
    return s != nullptr ? s->name : std::string_view{};
}

// ---- Fields by name, for frames that passed payloadTooShort ----

// Four amounts from `offset` on.
inline Amounts amountsAt(const Message& m, int offset) {
    Amounts a{};
    for (int k = 0; k < kResourceCount; ++k) a[static_cast<std::size_t>(k)] = m.signedAt(offset + k);
    return a;
}

// A whole record from `offset` on.
template <typename Record>
Record recordAt(const Message& m, int offset = 0) {
    return Record::decode(m.payload() + offset);
}

// MsgPlayerInfo.
struct PlayerInfo {
    int count;
    int index;
    PlayerRecord record;
};
inline PlayerInfo playerInfoOf(const Message& m) { return {m.at(0), m.at(1), recordAt<PlayerRecord>(m, 2)}; }

// MsgSteal as the server reports it to the thief and the victim.
struct StealOutcome {
    int resource;
    int victim;
    int result;
};
inline StealOutcome stealOutcomeOf(const Message& m) { return {m.at(0), m.at(1), m.signedAt(2)}; }

// MsgBailAnswer: an acceptance carries more than the jailed player.
inline bool bailAccepted(const Message& m) { return m.length() >= 2; }

}  // namespace tolvane
