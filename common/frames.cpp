/*
 * Fills a frame through the header's claim(), so every write is cut at the payload's end and
 * counted into the length byte.
 */
#include "frames.h"

#include <algorithm>

namespace tolvane {

FrameBuilder& FrameBuilder::amounts(const Amounts& a) {
    std::array<std::uint8_t, kResourceCount> raw{};
    // Each signed amount goes as its two's-complement byte: -1 travels as 255.
    std::transform(a.begin(), a.end(), raw.begin(), [](std::int8_t n) { return static_cast<std::uint8_t>(n); });
    return bytes(raw);
}

FrameBuilder& FrameBuilder::name(std::string_view text) {
    // The terminating NUL always fits: the name is cut to make room for it.
    const auto room = static_cast<std::size_t>(kMaxPayload - message_.length());
    if (room == 0) {
        truncated_ = true;
        return *this;
    }
    // With 5 bytes left, "Astrid" is cut to "Astr" and its NUL, and truncated() turns true; with
    // none left, not even the NUL is written.
    if (text.size() > room - 1) truncated_ = true;
    text = text.substr(0, room - 1);
    bytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    return byte(0);
}

FrameBuilder& FrameBuilder::nameField(const std::array<char, kNameFieldSize>& field) {
    return bytes({reinterpret_cast<const std::uint8_t*>(field.data()), field.size()});
}

Message amountsFrame(std::uint8_t type, const Amounts& a) { return FrameBuilder(type).amounts(a).message(); }

// The index goes first as one signed byte, so -1 for nobody travels as 0xFF, then the four
// amounts.
Message indexAndAmountsFrame(std::uint8_t type, int index, const Amounts& a) {
    return FrameBuilder(type).signedByte(index).amounts(a).message();
}

}  // namespace tolvane
