// The token sources and the constant-time comparison.
#include "rejoin_token.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace tolvane::server {

namespace {

// Fills `out` from /dev/urandom; false when it cannot.
bool readUrandom(RejoinToken& out) {
    std::FILE* f = std::fopen("/dev/urandom", "rb");
    if (f == nullptr) return false;
    const bool ok = std::fread(out.data(), 1, out.size(), f) == out.size();
    std::fclose(f);
    return ok;
}

}  // namespace

RejoinToken SystemTokenSource::draw() {
    RejoinToken token{};
    std::size_t filled = 0;
    while (filled < token.size()) {
        // getrandom may fill only part of the buffer, so the loop asks again for the rest.
        const ssize_t got = getrandom(token.data() + filled, token.size() - filled, 0);
        if (got > 0) {
            filled += static_cast<std::size_t>(got);
            continue;
        }
        // A call interrupted by a signal is retried. A zero result or any other error gives up on
        // getrandom.
        if (got < 0 && errno == EINTR) continue;
        break;
    }
    // readUrandom rewrites the whole token, so a part left by getrandom is overwritten.
    if (filled == token.size() || readUrandom(token)) return token;
    // Neither is there: std::random_device, which on Linux reads the same
    // kernel generator through another door.
    std::random_device device;
    for (std::size_t k = 0; k < token.size(); k += 4) {
        // Each word fills up to four bytes, lowest byte first, and the inner bound stops at the
        // token's end.
        const unsigned int word = device();
        for (std::size_t b = 0; b < 4 && k + b < token.size(); ++b)
            token[k + b] = static_cast<std::uint8_t>(word >> (8 * b));
    }
    return token;
}

RejoinToken SeededTokenSource::draw() {
    RejoinToken token{};
    for (std::size_t k = 0; k < token.size(); k += 4) {
        // The same generator state always gives the same token. Each word is stored lowest byte
        // first.
        const std::uint32_t word = generator_.next();
        for (std::size_t b = 0; b < 4; ++b) token[k + b] = static_cast<std::uint8_t>(word >> (8 * b));
    }
    return token;
}

bool sameToken(std::span<const std::uint8_t, kRejoinTokenBytes> a, std::span<const std::uint8_t, kRejoinTokenBytes> b) {
    std::uint8_t difference = 0;
    // Every byte pair is XORed into the result with no early exit, so the time taken does not
    // depend on where the tokens first differ.
    for (std::size_t k = 0; k < a.size(); ++k) difference = static_cast<std::uint8_t>(difference | (a[k] ^ b[k]));
    return difference == 0;
}

}  // namespace tolvane::server
