// Composes outgoing frames from bytes, amounts, names and records. Every
// program builds its frames here, so the length byte always matches what was
// written and a payload can never run past the 127 bytes a frame carries.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

#include "protocol.h"
#include "records.h"

namespace tolvane {

class FrameBuilder {
public:
    explicit FrameBuilder(std::uint8_t type) { message_.bytes[0] = type; }

    FrameBuilder& byte(std::uint8_t b) {
        const std::span<std::uint8_t> to = claim(1);
        if (!to.empty()) to[0] = b;
        return *this;
    }
    // A player index or a -1 "nobody", as one signed byte.
    FrameBuilder& signedByte(int b) { return byte(static_cast<std::uint8_t>(static_cast<std::int8_t>(b))); }
    FrameBuilder& bytes(std::span<const std::uint8_t> data) {
        const std::span<std::uint8_t> to = claim(data.size());
        std::copy_n(data.begin(), to.size(), to.begin());
        return *this;
    }
    FrameBuilder& amounts(const Amounts& a);
    // The name's bytes and a terminating NUL.
    FrameBuilder& name(std::string_view text);
    // A name in its fixed 20-byte field, zero-filled past the name.
    FrameBuilder& nameField(const std::array<char, kNameFieldSize>& field);
    template <typename Record>
    FrameBuilder& record(const Record& r) {
        std::array<std::uint8_t, Record::kSize> encoded{};
        r.encode(encoded.data());
        return bytes(encoded);
    }

    // Bytes that did not fit into the 127-byte payload were dropped.
    bool truncated() const { return truncated_; }
    const Message& message() const { return message_; }
    operator const Message&() const { return message_; }

private:
    // The next `n` payload bytes, or as many of them as still fit, counted
    // into the length byte; the caller fills them.
    std::span<std::uint8_t> claim(std::size_t n) {
        const int used = message_.length();
        const auto room = static_cast<std::size_t>(kMaxPayload - used);
        if (n > room) {
            truncated_ = true;
            n = room;
        }
        message_.bytes[1] = static_cast<std::uint8_t>(used + static_cast<int>(n));
        return {message_.payload() + used, n};
    }

    Message message_;
    bool truncated_ = false;
};

// The frames composed most often: four amounts, and an index before them.
Message amountsFrame(std::uint8_t type, const Amounts& a);
Message indexAndAmountsFrame(std::uint8_t type, int index, const Amounts& a);

}  // namespace tolvane
