// The behaviour signature: one digest of the CSV rows and affect traces (as
// JSON Lines) of a
// fixed set of seeded games (200 games each of 2, 4 and 8 bots from one data
// folder). A change that leaves how games play alone leaves the digest alone;
// a change of behaviour changes it, and the pinned value with it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tolvane::sim {

// FNV-1a, 64 bits: a digest of bytes for telling runs apart, not a secret.
class Fnv1a64 {
public:
    void add(const void* data, std::size_t count);
    void add(const std::string& text) { add(text.data(), text.size()); }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

struct SignaturePart {
    int bots = 0;
    std::uint64_t games = 0;
    std::uint64_t digest = 0;  // of this part's rows and traces alone
};

struct Signature {
    std::vector<SignaturePart> parts;
    std::uint64_t digest = 0;  // of every part, in order
};

struct SignatureOptions {
    std::filesystem::path data = ".";  // emoConfig.xml, delays.xml, chat.xml, bots/, config.cfg
    std::vector<int> tables = {2, 4, 8};
    std::uint64_t gamesPerTable = 200;
    std::uint64_t seed = 1;
    unsigned jobs = 1;
};

// Plays the games and digests what they wrote; throws StudyError when the
// data cannot be read or a trace cannot be written to the temporary folder.
Signature behaviourSignature(const SignatureOptions& options);

// Sixteen lowercase hexadecimal digits.
std::string hex64(std::uint64_t value);

}  // namespace tolvane::sim
