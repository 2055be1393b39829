// Frames and records: the byte layouts every peer relies on.
#include "protocol.h"

#include <gtest/gtest.h>

#include <vector>

#include "records.h"
#include "rules.h"

using namespace tolvane;

namespace {

// Copies exactly size() bytes: the type, the length byte and the payload, without the buffer's
// zero tail.
std::vector<std::uint8_t> wire(const Message& m) { return {m.data(), m.data() + m.size()}; }

// Takes every complete frame the reader holds; a partial frame stays buffered.
std::vector<Message> drain(FrameReader& r) {
    std::vector<Message> out;
    Message m;
    while (r.next(m)) out.push_back(m);
    return out;
}

}  // namespace

TEST(Message, ComposesZeroFilledFrameOfNPlusTwoBytes) {
    // A frame is the type byte, the length byte, then the payload: 4 payload bytes make 6.
    // Everything after that up to kMessageBufferSize must be zero.
    const Message m = makeMessage(MsgTrade, {1, 0xFE, 0, 3});
    EXPECT_EQ(wire(m), (std::vector<std::uint8_t>{MsgTrade, 4, 1, 0xFE, 0, 3}));
    for (std::size_t i = 6; i < kMessageBufferSize; ++i) ASSERT_EQ(m.bytes[i], 0) << i;
    EXPECT_EQ(makeMessage(MsgEndTurn).size(), 2u);
}

TEST(FrameReader, SplitAtEveryBytePositionYieldsTheSameFrames) {
    std::vector<std::uint8_t> stream;
    // The stream is 6 + 2 + 3 = 11 bytes, so cut runs from 0 to 11: twelve splits for each way of
    // feeding. A cut at 0 or 11 leaves one part empty.
    for (const Message& m : {makeMessage(MsgTrade, {1, 2, 3, 4}), makeMessage(MsgEndTurn), makeMessage(MsgChat, {7})}) {
        const auto w = wire(m);
        stream.insert(stream.end(), w.begin(), w.end());
    }
    // Bytes go in copied (append), or handed over in a buffer that comes back
    // empty (take): the reader's buffer is swapped in only when it holds
    // nothing, so a partial frame left from the first part must survive.
    struct Feed {
        const char* name;
        void (*feed)(FrameReader&, const std::uint8_t*, std::size_t);
    };
    const Feed feeds[] = {
        {"append", [](FrameReader& r, const std::uint8_t* data, std::size_t n) { r.append(data, n); }},
        {"take",
         [](FrameReader& r, const std::uint8_t* data, std::size_t n) {
             std::vector<std::uint8_t> bytes(data, data + n);
             r.take(bytes);
             // After take, the caller's vector must be empty whether the reader swapped it in or
             // copied from it.
             EXPECT_TRUE(bytes.empty());
         }},
    };
    for (const Feed& f : feeds)
        for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
            FrameReader r;
            f.feed(r, stream.data(), cut);
            auto frames = drain(r);
            f.feed(r, stream.data() + cut, stream.size() - cut);
            auto rest = drain(r);
            frames.insert(frames.end(), rest.begin(), rest.end());
            ASSERT_EQ(frames.size(), 3u) << f.name << ", cut at " << cut;
            EXPECT_EQ(wire(frames[0]), (std::vector<std::uint8_t>{MsgTrade, 4, 1, 2, 3, 4}));
            EXPECT_EQ(wire(frames[1]), (std::vector<std::uint8_t>{MsgEndTurn, 0}));
            EXPECT_EQ(wire(frames[2]), (std::vector<std::uint8_t>{MsgChat, 1, 7}));
            // Once all three frames are out, no byte may be left over from either part.
            EXPECT_EQ(r.buffered(), 0u);
        }
}

TEST(FrameReader, NegativeLengthIsAHeaderOnlyFrame) {
    FrameReader r;
    // 0x80 is read as a length of -128. The frame is taken as header only, and the next frame
    // starts at the third byte.
    const std::uint8_t bytes[] = {MsgName, 0x80, MsgReady, 1, 1};
    r.append(bytes, sizeof bytes);
    auto frames = drain(r);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].type(), MsgName);
    EXPECT_EQ(frames[0].rawLength(), -128);
    EXPECT_EQ(frames[0].length(), 0);
    EXPECT_EQ(frames[0].size(), 2u);
    EXPECT_EQ(frames[1].type(), MsgReady);
    EXPECT_EQ(frames[1].at(0), 1);
}

TEST(FrameReader, IncompletePayloadWaits) {
    FrameReader r;
    // The length byte promises 5 payload bytes but only 2 follow, so no frame comes out and all 4
    // bytes stay buffered.
    const std::uint8_t bytes[] = {MsgBailOffer, 5, 1, 2};
    r.append(bytes, sizeof bytes);
    Message m;
    EXPECT_FALSE(r.next(m));
    EXPECT_EQ(r.buffered(), 4u);
}

// A record is 34 bytes. The name takes bytes 0-19 and is cut to 19 characters so that byte 19 is
// its NUL. Ready is at 20 and cash at 22; the four resources fill 23-26 and the seven buildings
// 27-33.
TEST(Records, PlayerRecordLayout) {
    PlayerRecord p;
    p.setName("A name that is far too long for the field");
    p.ready = 1;
    p.jailed = 1;
    p.cash = 200;
    p.res = {1, 2, 3, 4};
    p.bld = {5, 6, 7, 8, 9, 10, 11};
    std::uint8_t buf[PlayerRecord::kSize];
    p.encode(buf);
    EXPECT_EQ(p.nameView().size(), 19u);
    EXPECT_EQ(buf[19], 0);
    EXPECT_EQ(buf[20], 1);
    EXPECT_EQ(buf[22], 200);
    EXPECT_EQ(buf[23], 1);
    EXPECT_EQ(buf[26], 4);
    EXPECT_EQ(buf[27], 5);
    EXPECT_EQ(buf[33], 11);
    EXPECT_EQ(PlayerRecord::decode(buf), p);
}

TEST(Records, UnterminatedNameStopsAtTheField) {
    // Twenty non-NUL bytes fill the whole name field. Decode stops at the field's end, giving a
    // 20-character name.
    std::uint8_t buf[PlayerRecord::kSize] = {};
    for (int i = 0; i < 20; ++i) buf[i] = 'x';
    EXPECT_EQ(PlayerRecord::decode(buf).nameView().size(), 20u);
}

// An auction record is the auctioneer byte, then eight offers of four, player by player:
// offers[p][r] is at 1 + 4p + r, so offers[2][0] is at 9 and offers[7][3] at 32, 33 bytes in all.
TEST(Records, AuctionAndConspiracyLayouts) {
    AuctionRecord a;
    std::uint8_t ab[AuctionRecord::kSize];
    a.encode(ab);
    for (std::uint8_t b : ab) EXPECT_EQ(b, 0xFF);  // all -1 until set
    a.auctioneer = 2;
    a.offers[2] = {3, 0, -1, 0};
    a.offers[7] = {0, 0, 0, 5};
    a.encode(ab);
    EXPECT_EQ(ab[0], 2);
    EXPECT_EQ(ab[1 + 8], 3);
    EXPECT_EQ(ab[1 + 8 + 2], 0xFF);
    EXPECT_EQ(ab[32], 5);
    EXPECT_EQ(AuctionRecord::decode(ab), a);

    // A conspiracy record holds invited flags at 0-7, then initiator at 8, target at 9 and
    // building at 10. Pledges follow at 11 + 4p + r, for 43 bytes in all. A kDeclined marker
    // (0xFE) in a pledge makes pledged false.
    ConspiracyRecord c;
    c.invited[1] = 1;
    c.invited[3] = 1;
    c.initiator = 1;
    c.target = 2;
    c.building = 5;
    c.pledges[3] = {1, 2, 0, 0};
    c.pledges[4][0] = ConspiracyRecord::kDeclined;
    std::uint8_t cb[ConspiracyRecord::kSize];
    c.encode(cb);
    EXPECT_EQ(cb[1], 1);
    EXPECT_EQ(cb[8], 1);
    EXPECT_EQ(cb[9], 2);
    EXPECT_EQ(cb[10], 5);
    EXPECT_EQ(cb[11 + 12], 1);
    EXPECT_EQ(cb[11 + 16], 0xFE);
    EXPECT_EQ(ConspiracyRecord::decode(cb), c);
    EXPECT_TRUE(c.pledged(3));
    EXPECT_FALSE(c.pledged(4));
}

TEST(Records, OverlayTakesOnlyTheBytesReceived) {
    PlayerRecord p;
    p.setName("Old");
    p.cash = 9;
    p.res = {1, 1, 1, 1};
    // A short payload: a new name and flags, nothing from the cash on.
    std::uint8_t part[22] = {'N', 'e', 'w', 0};
    part[20] = 1;
    overlayRecord(p, part, sizeof part);
    EXPECT_EQ(p.nameView(), "New");
    EXPECT_EQ(p.ready, 1);
    EXPECT_EQ(p.cash, 9);
    EXPECT_EQ(p.res, (std::array<std::uint8_t, 4>{1, 1, 1, 1}));
    // Extra bytes past the record are ignored; no bytes change nothing.
    std::uint8_t whole[PlayerRecord::kSize + 10] = {};
    // The payload is all zeros and longer than a record, and the result equals a default
    // PlayerRecord. Only the first kSize bytes are used.
    overlayRecord(p, whole, sizeof whole);
    EXPECT_EQ(p, PlayerRecord{});
    p.cash = 5;
    overlayRecord(p, whole, 0);
    EXPECT_EQ(p.cash, 5);
}

TEST(Records, OverlayAtTheRecordSizeBoundary) {
    AuctionRecord old;
    old.auctioneer = 2;
    old.offers[7] = {1, 2, 3, 4};
    AuctionRecord sent;
    sent.auctioneer = 0;
    sent.offers[1] = {0, -2, 5, 0};
    std::uint8_t bytes[AuctionRecord::kSize];
    sent.encode(bytes);
    // Exactly the record's size: the record as sent, nothing of the old one.
    AuctionRecord whole = old;
    overlayRecord(whole, bytes, static_cast<int>(AuctionRecord::kSize));
    EXPECT_EQ(whole, sent);
    // One byte short: the last offer byte (player 7's Iron) stays as it was.
    AuctionRecord part = old;
    // Bytes 0-31 come from the new record. Byte 32 is the last one and is not received.
    overlayRecord(part, bytes, static_cast<int>(AuctionRecord::kSize) - 1);
    AuctionRecord expected = sent;
    expected.offers[7][3] = 4;
    EXPECT_EQ(part, expected);
}

TEST(Records, RulesBlockIsLittleEndianAndRoundTrips) {
    // The test takes the default rules, encodes them into Rules::kSize bytes, checks fields at
    // fixed offsets, and decodes them back to the same rules.
    const Rules r = defaultConfig().rules;
    std::uint8_t buf[Rules::kSize];
    r.encode(buf);
    // 100.0f is 0x42C80000, stored low byte first.
    EXPECT_EQ(buf[0], 0x00);
    EXPECT_EQ(buf[2], 0xC8);
    EXPECT_EQ(buf[3], 0x42);
    EXPECT_EQ(buf[0x2C], 1);     // DestroyAny
    // The value is stored as a signed byte, so -1 appears as 0xFF.
    EXPECT_EQ(buf[0x30], 0xFF);  // StealPerGuild -1
    EXPECT_EQ(buf[0x39], 50);    // ShiftPerManufacture
    EXPECT_EQ(buf[0x3B], 1);     // PriceWood
    EXPECT_EQ(buf[0x3E], 3);     // PriceIron
    EXPECT_EQ(buf[0x42], 14);    // ChangeIron
    EXPECT_EQ(buf[0x43], 1);     // CostGuild wood
    EXPECT_EQ(buf[0x5F], 3);     // MaxGuilds
    EXPECT_EQ(buf[0x65], 3);     // BuildingsNeeded
    EXPECT_EQ(buf[0x66], 0);
    EXPECT_EQ(buf[0x67], 0);
    EXPECT_EQ(Rules::decode(buf), r);
}
