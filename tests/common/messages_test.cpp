// The message catalogue: every type, each way it travels, with a payload of
// exactly what it needs, one byte short and longer than it needs.
#include "messages.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "frames.h"

using namespace tolvane;

namespace {

// One-letter names keep the rows of the case table short.
constexpr Direction P = Direction::ToPlayer;
constexpr Direction S = Direction::ToServer;

struct Case {
    std::uint8_t code;
    Direction way;
    const char* name;
    // A payload this long or longer is not short; with no long form, any length below it is short.
    int needs;          // bytes a payload needs
    // For MsgBailAnswer to the server, needs 1 and longForm 5: a length of 1 or 5 passes, while 2,
    // 3 and 4 are short.
    int longForm = -1;  // a second, longer form: bytes it needs; lengths between the two are short
};

// Worked out from what each sender writes and each receiver reads.
const Case kCases[] = {
    {MsgQuit, S, "MsgQuit", 0},
    {MsgName, P, "MsgName", 21},  // index, then the 20-byte name field
    {MsgName, S, "MsgName", 0},   // a name of any length, the server judges it
    {MsgReady, S, "MsgReady", 1},
    {MsgKeepAlive, P, "MsgKeepAlive", 0},
    {MsgKeepAlive, S, "MsgKeepAlive", 0},
    {MsgPlayerInfo, P, "MsgPlayerInfo", 36},  // count, index, 34-byte record
    {MsgGameStart, P, "MsgGameStart", 0},
    {MsgTurnStart, P, "MsgTurnStart", 1},
    {MsgYourIndex, P, "MsgYourIndex", 1},
    {MsgBuild, P, "MsgBuild", 1},
    {MsgBuild, S, "MsgBuild", 1},
    {MsgTrade, S, "MsgTrade", 4},
    {MsgAuctionOpen, P, "MsgAuctionOpen", 33},  // auctioneer and eight offers of four
    {MsgAuctionOpen, S, "MsgAuctionOpen", 4},
    {MsgAuctionBid, P, "MsgAuctionBid", 33},
    {MsgAuctionBid, S, "MsgAuctionBid", 4},
    {MsgSteal, P, "MsgSteal", 3},
    {MsgSteal, S, "MsgSteal", 2},
    {15, P, "MsgRules", 104},
    {15, S, "MsgEndTurn", 0},
    {MsgActions, P, "MsgActions", 2},
    {MsgGameOver, P, "MsgGameOver", 1},
    {MsgLobby, P, "MsgLobby", 0},
    {MsgAuctionClose, P, "MsgAuctionClose", 1},
    {MsgAuctionClose, S, "MsgAuctionClose", 1},
    {MsgPeek, S, "MsgPeek", 0},
    {MsgBailOffer, P, "MsgBailOffer", 5},
    {MsgBailOffer, S, "MsgBailOffer", 5},
    {MsgCounterOffer, P, "MsgCounterOffer", 5},
    {MsgCounterOffer, S, "MsgCounterOffer", 5},
    {MsgOfferEcho, P, "MsgOfferEcho", 5},
    {MsgBailAnswer, P, "MsgBailAnswer", 1, 2},  // refused, or accepted with the outcome
    {MsgBailAnswer, S, "MsgBailAnswer", 1, 5},  // a refusal, or an acceptance with amounts
    {MsgConspiracyOpen, P, "MsgConspiracyOpen", 43},
    {MsgConspiracyOpen, S, "MsgConspiracyOpen", 2},  // invitation flags may follow
    {MsgConspiracyPledge, P, "MsgConspiracyPledge", 43},
    {MsgConspiracyPledge, S, "MsgConspiracyPledge", 4},
    {MsgConspiracyDecide, P, "MsgConspiracyDecide", 44},
    {MsgConspiracyDecide, S, "MsgConspiracyDecide", 1},
    {MsgRelay, P, "MsgRelay", 0},
    {MsgRelay, S, "MsgRelay", 0},
    {MsgChat, P, "MsgChat", 2},
    {MsgChat, S, "MsgChat", 1},
    {MsgBuyResources, S, "MsgBuyResources", 4},
    {MsgQueued, P, "MsgQueued", 2},
    {MsgWatch, S, "MsgWatch", 0},
    {MsgRejoinToken, P, "MsgRejoinToken", 16},
    {MsgRejoin, S, "MsgRejoin", 16},
    {MsgSeatHeld, P, "MsgSeatHeld", 3},
    {MsgHall, P, "MsgHall", 2},
    {MsgListTables, S, "MsgListTables", 0},
    {MsgTableInfo, P, "MsgTableInfo", 71},
    {MsgPlayerStats, P, "MsgPlayerStats", 27},
    {MsgJoinTable, S, "MsgJoinTable", 20},
    {MsgWatchTable, S, "MsgWatchTable", 20},
    {MsgOpenTable, S, "MsgOpenTable", 21},
    {MsgHallRefused, P, "MsgHallRefused", 1},
};

// Labels each case in test output.
const char* wayName(Direction d) { return d == P ? "to player" : "to server"; }

// The bytes are all 7 because payloadTooShort is checked here by length only, so their values do
// not matter.
Message withLength(std::uint8_t code, int n) { return makeMessage(code, std::vector<std::uint8_t>(n, 7)); }

}  // namespace

// For each case, checks that the type is found by code and direction with the right name. It then
// checks the length rule: the exact length, one byte short, empty, a negative length byte, every
// cut of a long form, extra bytes, and the largest payload.
TEST(MessageCatalogue, EveryTypeWithAnExactAShortAndALongPayload) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + " " + wayName(c.way));
        // Lookup is by code and direction together: code 15 names MsgRules to the player and
        // MsgEndTurn to the server.
        const MessageSpec* spec = findMessage(c.code, c.way);
        ASSERT_NE(spec, nullptr);
        EXPECT_EQ(spec->name, c.name);
        EXPECT_EQ(messageName(c.code, c.way), c.name);

        EXPECT_FALSE(payloadTooShort(withLength(c.code, c.needs), c.way)) << "exact";
        // Types that need no payload cannot be short, so the short checks run only when something
        // is needed.
        if (c.needs > 0) {
            EXPECT_TRUE(payloadTooShort(withLength(c.code, c.needs - 1), c.way)) << "one byte short";
            EXPECT_TRUE(payloadTooShort(withLength(c.code, 0), c.way)) << "empty";
            // A negative length byte carries no payload at all.
            Message negative = withLength(c.code, 0);
            // bytes[1] is the frame's length byte. 0x80 read as a signed byte is -128, so the
            // frame counts as having no payload.
            negative.bytes[1] = 0x80;
            EXPECT_TRUE(payloadTooShort(negative, c.way)) << "negative length";
        }
        if (c.longForm > 0) {
            // Every length strictly between the short and long forms must be refused; with needs 1
            // and longForm 2 the loop runs zero times.
            for (int n = c.needs + 1; n < c.longForm; ++n)
                EXPECT_TRUE(payloadTooShort(withLength(c.code, n), c.way)) << "long form cut to " << n;
            EXPECT_FALSE(payloadTooShort(withLength(c.code, c.longForm), c.way)) << "long form";
        }
        // Longer than needed: the extra bytes are ignored, the frame is taken.
        EXPECT_FALSE(payloadTooShort(withLength(c.code, std::max(c.needs, c.longForm) + 3), c.way)) << "long";
        // kMaxPayload is the largest payload a frame can carry; even that must be accepted.
        EXPECT_FALSE(payloadTooShort(withLength(c.code, kMaxPayload), c.way)) << "longest";
    }
}

// The case table and kMessages must list the same pairs of code and direction, each once, so a
// type added to one side only fails here.
TEST(MessageCatalogue, HoldsEveryTypeOnceEachWayAndNothingElse) {
    std::set<std::pair<int, Direction>> expected;
    for (const Case& c : kCases)
        EXPECT_TRUE(expected.insert({c.code, c.way}).second) << c.name << " twice in the cases";
    std::set<std::pair<int, Direction>> listed;
    for (const MessageSpec& s : kMessages) {
        for (Direction d : {P, S}) {
            // A spec lists only the directions whose rule says the type travels; the other
            // direction is skipped.
            if (!s.rule(d).travels()) continue;
            EXPECT_TRUE(listed.insert({s.code, d}).second) << s.name << " listed twice " << wayName(d);
            EXPECT_TRUE(expected.count({s.code, d})) << s.name << " " << wayName(d) << " has no case";
        }
    }
    // Both sets are checked as whole sets, so a case row with no listed type fails too, not just a
    // listed type with no case.
    EXPECT_EQ(listed, expected);
    // Codes no one sends: never short, the receiver turns them away itself.
    for (int code = 0; code < 256; ++code) {
        for (Direction d : {P, S}) {
            if (expected.count({code, d})) continue;
            EXPECT_EQ(findMessage(static_cast<std::uint8_t>(code), d), nullptr) << code;
            EXPECT_FALSE(payloadTooShort(withLength(static_cast<std::uint8_t>(code), 0), d)) << code;
            EXPECT_TRUE(messageName(static_cast<std::uint8_t>(code), d).empty()) << code;
        }
    }
}

// sender() tells whether the server, a player, or both send a type. Code 15 shows that the answer
// can differ by direction.
TEST(MessageCatalogue, SaysWhoSendsEachType) {
    struct Who {
        std::uint8_t code;
        Direction way;
        Sender sender;
    };
    for (const Who& w : {Who{MsgQuit, S, Sender::Player}, Who{MsgPlayerInfo, P, Sender::Server},
                         Who{MsgBuild, S, Sender::Both}, Who{15, P, Sender::Server}, Who{15, S, Sender::Player},
                         Who{MsgOfferEcho, P, Sender::Server}, Who{MsgChat, P, Sender::Both}}) {
        const MessageSpec* spec = findMessage(w.code, w.way);
        ASSERT_NE(spec, nullptr) << int(w.code);
        EXPECT_EQ(spec->sender(), w.sender) << spec->name;
    }
}

TEST(MessageCatalogue, FieldsByName) {
    PlayerRecord ann;
    ann.setName("Ann");
    ann.cash = 9;
    ann.res = {1, 2, 3, 4};
    // The frame is built field by field: count 3, index 2, then the 34-byte record. playerInfoOf
    // must read them back in that order.
    const PlayerInfo info = playerInfoOf(FrameBuilder(MsgPlayerInfo).byte(3).byte(2).record(ann));
    EXPECT_EQ(info.count, 3);
    EXPECT_EQ(info.index, 2);
    EXPECT_EQ(info.record, ann);

    // 0xFF in the third byte reads back as a result of -1, so the field is signed.
    const StealOutcome steal = stealOutcomeOf(makeMessage(MsgSteal, {2, 1, 0xFF}));
    EXPECT_EQ(steal.resource, 2);
    EXPECT_EQ(steal.victim, 1);
    EXPECT_EQ(steal.result, -1);

    // amountsAt reads four signed bytes from offset 1, skipping the leading byte: 0xFE becomes -2.
    EXPECT_EQ(amountsAt(makeMessage(MsgCounterOffer, {4, 1, 0xFE, 0, 3}), 1), (Amounts{1, -2, 0, 3}));
    // A one-byte answer reads as not accepted; a five-byte one whose second byte is 1 reads as
    // accepted.
    EXPECT_FALSE(bailAccepted(makeMessage(MsgBailAnswer, {2})));
    EXPECT_TRUE(bailAccepted(makeMessage(MsgBailAnswer, {2, 1, 0, 0, 0})));
}

namespace tolvane {
namespace {

// What a hall says of its tables and players comes back as it was sent,
// with texts cut to leave their NUL; a short frame decodes to nothing.
TEST(HallMessages, TableInfoAndPlayerStatsTravelWhole) {
    // The table is encoded and decoded back; equality shows that every field, the two texts
    // included, survives the trip.
    TableInfo table{3, 2, TableState::Playing, 4, 6, 2, 1, "Harbour night", "Palace: 4 buildings; 8 actions"};
    EXPECT_EQ(TableInfo::decode(table.encode()), table);
    table.name = std::string(30, 'n');
    table.rules = std::string(60, 'r');
    const std::optional<TableInfo> cut = TableInfo::decode(table.encode());
    ASSERT_TRUE(cut.has_value());
    // Texts longer than their fields come back one byte shorter than the field, leaving room for
    // the NUL.
    EXPECT_EQ(cut->name, std::string(kNameFieldSize - 1, 'n'));
    EXPECT_EQ(cut->rules, std::string(kTableRulesBytes - 1, 'r'));

    const PlayerStats stats{kOwnTable, 1234, 567, 389, "Ilse"};
    EXPECT_EQ(PlayerStats::decode(stats.encode()), stats);

    Message shortInfo = table.encode();
    // Lowering the length byte to one below kTableInfoBytes is enough for decode to refuse the
    // frame.
    shortInfo.bytes[1] = kTableInfoBytes - 1;
    EXPECT_FALSE(TableInfo::decode(shortInfo).has_value());
    // PlayerStats::decode checks the message type as well, so a whole TableInfo frame gives
    // nothing.
    EXPECT_FALSE(PlayerStats::decode(table.encode()).has_value()) << "another type";
}

TEST(HallMessages, RequestsCarryTheirName) {
    EXPECT_EQ(requestedName(tableRequest(MsgJoinTable, "Harbour night")), "Harbour night");
    const Message open = openTableRequest(300, "quick");
    // A bot count of 300 does not fit in the byte it travels in, so it is sent as 255 rather than
    // wrapped to 44.
    EXPECT_EQ(open.at(0), 255) << "the bots are clamped to a byte";
    EXPECT_EQ(requestedName(open), "quick");
    // Two bytes are fewer than the request's name field, so no name is read and the result is
    // empty.
    EXPECT_EQ(requestedName(makeMessage(MsgWatchTable, std::vector<std::uint8_t>{'a', 'b'})), "") << "too short";
    EXPECT_EQ(hallRefusalText(static_cast<std::uint8_t>(HallRefusal::TableFull)), "the table is full");
    // A refusal code with no text of its own falls back to the plain word "refused".
    EXPECT_EQ(hallRefusalText(99), "refused");
}

}  // namespace
}  // namespace tolvane
