// Human-like pauses before the bot acts, read from delays.xml: per kind of
// action a fixed part and a largest random addition, in milliseconds.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace tolvane::bot {

enum class DelayKind : int {
    Decision,
    Build,
    Buy,
    Trade,
    Auction,
    AuctionOffer,
    Steal,
    Peek,
    Bail,
    Conspire,
};
inline constexpr int kDelayKinds = 10;
// Element names in delays.xml, in DelayKind order.
inline constexpr std::array<std::string_view, kDelayKinds> kDelayNames = {
    "decision", "build", "buy", "trade", "auction", "auctionOffer", "steal", "peek", "bail", "conspire"};

struct Delay {
    std::int32_t delay = 0;
    std::int32_t variance = 0;
};

class Delays {
public:
    // Missing or malformed file: every pause stays 0 ms. Returns whether it parsed.
    bool loadDelays(const std::filesystem::path& path);
    bool loadText(const char* xml);

    const Delay& operator[](DelayKind kind) const { return table_[static_cast<int>(kind)]; }
    // The pause for a draw n in 0..1000: delay + variance x n / 1000, truncated
    // toward zero; never below 0 ms.
    std::uint32_t pauseMs(DelayKind kind, int n) const;

private:
    std::array<Delay, kDelayKinds> table_{};
};

}  // namespace tolvane::bot
