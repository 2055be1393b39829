// Frames composed from parts, and names made safe to show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frames.h"
#include "text.h"

using namespace tolvane;

namespace {

std::vector<std::uint8_t> wire(const Message& m) { return {m.data(), m.data() + m.size()}; }

TEST(FrameBuilder, LengthByteCountsEveryPart) {
    PlayerRecord p;
    p.setName("Ada");
    p.cash = 7;
    const Message info = FrameBuilder(MsgPlayerInfo).byte(3).byte(1).record(p);
    ASSERT_EQ(info.length(), 2 + static_cast<int>(PlayerRecord::kSize));
    EXPECT_EQ(info.at(0), 3);
    EXPECT_EQ(info.at(1), 1);
    EXPECT_EQ(PlayerRecord::decode(info.payload() + 2), p);

    EXPECT_EQ(wire(indexAndAmountsFrame(MsgCounterOffer, -1, {1, -2, 0, 127})),
              (std::vector<std::uint8_t>{MsgCounterOffer, 5, 0xFF, 1, 0xFE, 0, 127}));
    EXPECT_EQ(wire(amountsFrame(MsgTrade, {-1, 0, 0, 3})), (std::vector<std::uint8_t>{MsgTrade, 4, 0xFF, 0, 0, 3}));
    EXPECT_EQ(wire(FrameBuilder(MsgName).name("Bo")), (std::vector<std::uint8_t>{MsgName, 3, 'B', 'o', 0}));
}

TEST(FrameBuilder, NeverPassesTheLargestPayload) {
    FrameBuilder full(MsgChat);
    for (int i = 0; i < 40; ++i) full.amounts({1, 2, 3, 4});
    EXPECT_EQ(full.message().length(), kMaxPayload);
    EXPECT_TRUE(full.truncated());

    // A name always keeps its terminating NUL, cut short to make room.
    const Message named = FrameBuilder(MsgName).name(std::string(200, 'x'));
    EXPECT_EQ(named.length(), kMaxPayload);
    EXPECT_EQ(named.at(kMaxPayload - 1), 0);
    EXPECT_EQ(named.at(kMaxPayload - 2), 'x');
}

TEST(Text, NamesAreShownAsUtf8AndPrintedWithoutControls) {
    struct Case {
        std::string raw, shown, printed;
    };
    const Case cases[] = {
        {"Greta", "Greta", "Greta"},
        {"\xC5\x81ukasz", "\xC5\x81ukasz", "\xC5\x81ukasz"},  // valid UTF-8 stays, also on a console
        {"J\xF6rg", "J\xC3\xB6rg", "J\xC3\xB6rg"},            // a lone Latin-1 byte
        {"a\x1b[2Jb", "a\x1b[2Jb", "a?[2Jb"},                 // an escape sequence
        {"x\ny\x7f", "x\ny\x7f", "x?y?"},
        {"\xC2\x85z", "\xC2\x85z", "?z"},  // U+0085, a C1 control in UTF-8
        {"\x9b", "\xC2\x9B", "?"},         // C1 control byte read as Latin-1
    };
    for (const Case& c : cases) {
        EXPECT_EQ(displayText(c.raw), c.shown) << c.raw;
        EXPECT_EQ(printableText(c.raw), c.printed) << c.raw;
        EXPECT_TRUE(isValidUtf8(printableText(c.raw))) << c.raw;
    }
}

}  // namespace
