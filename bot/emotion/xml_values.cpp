// Checked number reading from XML attributes and six-decimal formatting.
#include "xml_values.h"

#include <tinyxml2.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace tolvane::bot {
namespace {

// A null element or a missing attribute gives an empty view, which parseWhole then refuses.
std::string_view trimmedAttribute(const tinyxml2::XMLElement* element, const char* attribute) {
    if (element == nullptr) return {};
    const char* text = element->Attribute(attribute);
    if (text == nullptr) return {};
    std::string_view s(text);
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

template <typename T>
bool parseWhole(std::string_view s, T& value) {
    // from_chars takes no leading '+', so a single one is dropped. "+-5" keeps its plus and fails,
    // and "+" alone stays and fails too.
    if (s.size() > 1 && s.front() == '+' && s[1] != '-') s.remove_prefix(1);
    if (s.empty()) return false;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole text must be consumed, so "1.5x" fails, and so does "1.5" for an integer. An
    // out-of-range value comes back as an error and fails as well.
    return error == std::errc() && end == s.data() + s.size();
}

}  // namespace

bool readFloat(const tinyxml2::XMLElement* element, const char* attribute, float& out) {
    float value = 0;
    // Floating-point from_chars accepts "inf" and "nan", and isfinite turns those away.
    if (!parseWhole(trimmedAttribute(element, attribute), value) || !std::isfinite(value)) return false;
    out = value;
    return true;
}

bool readCount(const tinyxml2::XMLElement* element, const char* attribute, int& out) {
    int value = 0;
    if (!parseWhole(trimmedAttribute(element, attribute), value) || value < 0) return false;
    out = value;
    return true;
}

// On an encoding error snprintf returns a negative count, and the zero text is given instead.
// Output longer than the buffer is printed again into a string sized from the first call's count.
std::string fixedSix(float value) {
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    if (n < 0) return "0.000000";
    if (static_cast<std::size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<std::size_t>(n));
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), "%f", static_cast<double>(value));
    big.resize(static_cast<std::size_t>(n));
    return big;
}

}  // namespace tolvane::bot
