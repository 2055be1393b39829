// The game's generator against the reference MT19937 output.
#include "random.h"

#include <gtest/gtest.h>

#include <array>

using namespace tolvane;

TEST(Mt19937, ReferenceOutputFromInitByArray) {
    Mt19937 gen;
    const std::array<std::uint32_t, 4> key = {0x123, 0x234, 0x345, 0x456};
    gen.initByArray(key);
    const std::uint32_t expected[] = {1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u};
    for (std::uint32_t e : expected) EXPECT_EQ(gen.next(), e);
}

TEST(Mt19937, ReferenceOutputFromInitGenrand) {
    // The standard check value: the 10000th output after seeding 5489.
    Mt19937 gen(5489u);
    std::uint32_t v = 0;
    for (int i = 0; i < 10000; ++i) v = gen.next();
    EXPECT_EQ(v, 4123659995u);
}

TEST(RandInt, ZeroReturnsZeroAndConsumesOneOutput) {
    Mt19937 a(42), b(42);
    EXPECT_EQ(randInt(a, 0), 0u);
    b.next();
    EXPECT_EQ(a.next(), b.next());
}

TEST(RandInt, MasksAndRejectsAboveN) {
    // randInt(99) masks with 127 and redraws while the result is above 99.
    Mt19937 a(7), ref(7);
    for (int i = 0; i < 200; ++i) {
        std::uint32_t expect;
        do {
            expect = ref.next() & 127u;
        } while (expect > 99u);
        ASSERT_EQ(randInt(a, 99), expect);
    }
    Mt19937 c(1);
    for (int i = 0; i < 50; ++i) EXPECT_LE(randInt(c, 3), 3u);
    EXPECT_LE(randInt(c, 0xFFFFFFFFu), 0xFFFFFFFFu);
}

TEST(Seeding, FallsBackWithoutTheDevice) {
    Mt19937 a, b;
    EXPECT_FALSE(seedFromSystem(a, "/nonexistent/urandom"));
    EXPECT_FALSE(seedFromSystem(b, "/nonexistent/urandom"));
    // The use counter makes two fallback seeds in a row differ.
    EXPECT_NE(a.next(), b.next());
    Mt19937 c;
    EXPECT_TRUE(seedFromSystem(c, "/dev/urandom"));
}

// A generator taken back from its state text draws exactly what the original
// draws next, wherever in its block it stopped.
TEST(Mt19937, StateTextResumesTheSequence) {
    for (const int drawn : {0, 1, 623, 624, 1000}) {
        Mt19937 gen(42u);
        for (int k = 0; k < drawn; ++k) gen.next();
        const std::optional<Mt19937> copy = Mt19937::fromStateText(gen.stateText());
        ASSERT_TRUE(copy.has_value()) << drawn;
        EXPECT_EQ(*copy, gen) << drawn;
        Mt19937 resumed = *copy;
        for (int k = 0; k < 700; ++k) ASSERT_EQ(resumed.next(), gen.next()) << drawn << " then " << k;
    }
}

TEST(Mt19937, StateTextRefusesWhatItDidNotWrite) {
    const std::string good = Mt19937(7u).stateText();
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"empty", ""},
        {"one word short", good.substr(0, good.rfind(' '))},
        {"a position past the block", good.substr(0, good.rfind(' ') + 1) + "625"},
        {"trailing junk", good + " 1"},
        {"a word that is not a number", "x" + good},
        {"a word over 32 bits", "4294967296" + good.substr(good.find(' '))},
    };
    for (const Case& c : cases) EXPECT_FALSE(Mt19937::fromStateText(c.text).has_value()) << c.what;
}
