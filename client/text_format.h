// Small text helpers for everything the client shows: printf-style
// formatting into std::string, joining names, and the core's reading of the
// raw bytes of names as UTF-8 (Latin-1 where they are not valid UTF-8).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "text.h"

namespace tolvane::client {

template <typename... Args>
std::string format(const char* pattern, Args... args) {
    char buffer[256];
    const int n = std::snprintf(buffer, sizeof buffer, pattern, args...);
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<std::size_t>(n));
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), pattern, args...);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

using tolvane::displayText;
using tolvane::isValidUtf8;
// Names joined with a separator.
std::string join(const std::vector<std::string>& parts, std::string_view separator);
// A sum of cash as every text of the client writes it: "$4", "-$4".
std::string money(long long amount);
// A fraction from the rules (0.15) as a percentage: "15%", "12.5%".
std::string percentText(float fraction);

}  // namespace tolvane::client
