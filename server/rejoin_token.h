// Rejoin tokens: the secret a seated player gets so that, after its
// connection drops, a new connection can take its seat back. A token is 128
// bits from a source the server is given: the operating system's generator in
// the real program, a seeded one in tests and the simulator (which keeps the
// game's own generator, and so every seeded game, untouched).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "protocol.h"
#include "random.h"

namespace tolvane::server {

class TokenSource {
public:
    virtual ~TokenSource() = default;
    virtual RejoinToken draw() = 0;
};

// getrandom(2); /dev/urandom where the call is missing. Unguessable.
class SystemTokenSource final : public TokenSource {
public:
    RejoinToken draw() override;
};

// A generator of its own, seeded: the same tokens on every run. For tests
// and the simulator only; anyone who knows the seed can guess its tokens.
class SeededTokenSource final : public TokenSource {
public:
    explicit SeededTokenSource(std::uint32_t seed) : generator_(seed) {}
    RejoinToken draw() override;

private:
    Mt19937 generator_;
};

// Compares every byte whatever the first difference, so the time taken
// tells nothing about how much of a guess was right.
bool sameToken(std::span<const std::uint8_t, kRejoinTokenBytes> a, std::span<const std::uint8_t, kRejoinTokenBytes> b);

}  // namespace tolvane::server
