#include "random.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <vector>

namespace tolvane {

namespace {
constexpr int N = Mt19937::kStateSize;
constexpr int M = 397;
constexpr std::uint32_t kMatrixA = 0x9908b0dfu;
constexpr std::uint32_t kUpperMask = 0x80000000u;
constexpr std::uint32_t kLowerMask = 0x7fffffffu;
}  // namespace

std::string Mt19937::stateText() const {
    std::string text;
    text.reserve(static_cast<std::size_t>(N) * 11 + 4);
    for (const std::uint32_t word : mt_) {
        text += std::to_string(word);
        text += ' ';
    }
    text += std::to_string(mti_);
    return text;
}

std::optional<Mt19937> Mt19937::fromStateText(std::string_view text) {
    Mt19937 gen;
    const char* p = text.data();
    const char* end = p + text.size();
    const auto number = [&](std::uint32_t& out) {
        while (p < end && *p == ' ') ++p;
        const auto [next, error] = std::from_chars(p, end, out);
        if (error != std::errc() || next == p) return false;
        p = next;
        return true;
    };
    for (std::uint32_t& word : gen.mt_)
        if (!number(word)) return std::nullopt;
    std::uint32_t index = 0;
    if (!number(index) || index > static_cast<std::uint32_t>(N) || p != end) return std::nullopt;
    gen.mti_ = static_cast<int>(index);
    return gen;
}

void Mt19937::initGenrand(std::uint32_t seed) {
    mt_[0] = seed;
    for (int i = 1; i < N; ++i) {
        const std::uint32_t prev = mt_[static_cast<std::size_t>(i - 1)];
        mt_[static_cast<std::size_t>(i)] = 1812433253u * (prev ^ (prev >> 30)) + static_cast<std::uint32_t>(i);
    }
    mti_ = N;
}

void Mt19937::initByArray(std::span<const std::uint32_t> key) {
    initGenrand(19650218u);
    std::size_t i = 1, j = 0;
    const std::size_t len = key.size();
    for (std::size_t k = (N > len ? N : len); k > 0; --k) {
        const std::uint32_t prev = mt_[i - 1];
        mt_[i] = (mt_[i] ^ ((prev ^ (prev >> 30)) * 1664525u)) + (len ? key[j] : 0u) + static_cast<std::uint32_t>(j);
        ++i;
        ++j;
        if (i >= N) {
            mt_[0] = mt_[N - 1];
            i = 1;
        }
        if (j >= len) j = 0;
    }
    for (std::size_t k = N - 1; k > 0; --k) {
        const std::uint32_t prev = mt_[i - 1];
        mt_[i] = (mt_[i] ^ ((prev ^ (prev >> 30)) * 1566083941u)) - static_cast<std::uint32_t>(i);
        ++i;
        if (i >= N) {
            mt_[0] = mt_[N - 1];
            i = 1;
        }
    }
    mt_[0] = 0x80000000u;  // non-zero initial state is assured
    mti_ = N;
}

// The reference generator regenerates all 624 words when it runs out; here
// each word is regenerated just before it is read. Word i's new value reads
// the new words before it and the old words after it, exactly as in the
// reference block loop, so the sequence is the same, and a generator that
// draws a few numbers does not pay for a whole block.
std::uint32_t Mt19937::next() {
    if (mti_ >= N) mti_ = 0;
    const auto i = static_cast<std::size_t>(mti_++);
    const std::size_t following = i + 1 < N ? i + 1 : 0;
    const std::size_t ahead = i + M < N ? i + M : i + M - N;
    const std::uint32_t mixed = (mt_[i] & kUpperMask) | (mt_[following] & kLowerMask);
    std::uint32_t y = mt_[ahead] ^ (mixed >> 1) ^ ((mixed & 1u) ? kMatrixA : 0u);
    mt_[i] = y;
    y ^= (y >> 11);
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= (y >> 18);
    return y;
}

bool seedFromSystem(Mt19937& gen, const char* devicePath) {
    if (std::FILE* f = std::fopen(devicePath, "rb")) {
        std::vector<std::uint32_t> words(N);
        const std::size_t got = std::fread(words.data(), sizeof(std::uint32_t), words.size(), f);
        std::fclose(f);
        if (got == words.size()) {
            gen.initByArray(words);
            return true;
        }
    }
    // Fallback: mix the bytes of the calendar time and of the processor clock.
    static std::uint32_t counter = 0;
    const std::time_t now = std::time(nullptr);
    const std::clock_t ticks = std::clock();
    const auto clock32 = static_cast<std::uint32_t>(ticks);
    std::uint32_t h1 = 0, h2 = 0;
    const auto* tp = reinterpret_cast<const unsigned char*>(&now);
    for (std::size_t i = 0; i < sizeof now; ++i) h1 = h1 * 257u + tp[i];
    const auto* cp = reinterpret_cast<const unsigned char*>(&clock32);
    for (std::size_t i = 0; i < sizeof clock32; ++i) h2 = h2 * 257u + cp[i];
    gen.initGenrand((h1 + counter++) ^ h2);
    return false;
}

std::uint32_t randInt(Mt19937& gen, std::uint32_t n) {
    std::uint32_t mask = n;
    mask |= mask >> 1;
    mask |= mask >> 2;
    mask |= mask >> 4;
    mask |= mask >> 8;
    mask |= mask >> 16;
    std::uint32_t value;
    do {
        value = gen.next() & mask;
    } while (value > n);
    return value;
}

}  // namespace tolvane
