/*
 * Joins names, writes cash with its sign before the dollar and turns rule fractions into
 * percentages, the last through format() from the header.
 */
#include "text_format.h"

#include <cmath>
#include <cstdint>

namespace tolvane::client {

// The separator goes only between parts: {"a", "b"} with ", " gives "a, b", and an empty list
// gives "".
std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

std::string money(long long amount) {
    // Unsigned, so that the lowest value has a magnitude too.
    const auto magnitude =
        amount < 0 ? 0ULL - static_cast<unsigned long long>(amount) : static_cast<unsigned long long>(amount);
    return (amount < 0 ? "-$" : "$") + std::to_string(magnitude);
}

std::string percentText(float fraction) {
    // Rounds to tenths of a percent: 0.125 gives 125 / 10 = 12.5, shown by %g as "12.5%"; 0.15
    // gives "15%", as %g drops trailing zeros.
    const double percent = std::round(static_cast<double>(fraction) * 1000.0) / 10.0;
    if (!std::isfinite(percent)) return "an unbounded share";
    return format("%g%%", percent);
}

}  // namespace tolvane::client
