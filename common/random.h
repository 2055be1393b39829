// The game's random generator: the 32-bit Mersenne Twister MT19937 with the
// reference seeding routines, so any run can be replayed from its seed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tolvane {

class Mt19937 {
public:
    static constexpr int kStateSize = 624;

    Mt19937() { initGenrand(5489u); }
    explicit Mt19937(std::uint32_t seed) { initGenrand(seed); }

    void initGenrand(std::uint32_t seed);
    void initByArray(std::span<const std::uint32_t> key);
    std::uint32_t next();

    // The whole state as text (the 624 words, then the position in them,
    // in decimal separated by spaces), so a stored game draws on exactly
    // where it stopped; fromStateText takes back only such a text.
    std::string stateText() const;
    static std::optional<Mt19937> fromStateText(std::string_view text);

    bool operator==(const Mt19937&) const = default;

private:
    // Words before mti_ are regenerated for the current block, words from
    // mti_ on still hold the previous block; kStateSize means the next draw
    // starts a new block (as right after seeding, when all words are seed).
    std::array<std::uint32_t, kStateSize> mt_{};
    int mti_ = kStateSize;
};

// Seeds from 624 words of the entropy device; when fewer arrive (or the device
// does not exist) falls back to a hash of the calendar time and the processor
// clock. Returns true when the device supplied the seed.
bool seedFromSystem(Mt19937& gen, const char* devicePath = "/dev/urandom");

// Uniform integer in 0..n inclusive: the next outputs masked to the smallest
// 2^k - 1 not below n, until one is at most n. Always consumes one output.
std::uint32_t randInt(Mt19937& gen, std::uint32_t n);

}  // namespace tolvane
