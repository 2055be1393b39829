/*
 * Builds and reads frames in the wire format. makeMessage writes a type byte, a length byte and
 * the payload into a zero-filled 130-byte buffer. FrameReader collects incoming bytes in one
 * vector with a read position: next() only moves that position past each whole frame, and the
 * bytes behind it are dropped by the next append or take. A frame whose length byte is negative
 * counts as a two-byte header with no payload.
 */
#include "protocol.h"

#include <algorithm>

namespace tolvane {

Message makeMessage(std::uint8_t type, std::span<const std::uint8_t> payload) {
    Message m;
    // A payload over 127 bytes is cut to 127, so the length byte never reads as negative: a
    // 200-byte span gives length byte 127 and loses its last 73 bytes.
    const std::size_t n = std::min<std::size_t>(payload.size(), kMaxPayload);
    m.bytes[0] = type;
    m.bytes[1] = static_cast<std::uint8_t>(n);
    std::copy_n(payload.begin(), n, m.bytes.begin() + 2);
    return m;
}

Message makeMessage(std::uint8_t type, std::initializer_list<std::uint8_t> payload) {
    return makeMessage(type, std::span<const std::uint8_t>(payload.begin(), payload.size()));
}

void FrameReader::append(const std::uint8_t* data, std::size_t count) {
    // Frames already taken are dropped here, not in nextWhole, so reading several frames costs one
    // shift at the next append.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
    pending_.insert(pending_.end(), data, data + count);
}

void FrameReader::take(std::vector<std::uint8_t>& bytes) {
    // With nothing unread, the old contents are all spent and can be dropped, so swapping is
    // enough; head_ must go back to 0 because pending_ now holds only the new bytes.
    if (buffered() == 0) {
        pending_.swap(bytes);
        head_ = 0;
    } else {
        append(bytes.data(), bytes.size());
    }
    bytes.clear();
}

bool FrameReader::nextWhole(Message& out) {
    const std::size_t have = pending_.size() - head_;
    // next() calls this only with at least two bytes buffered, so the length byte at head_ + 1
    // exists. Byte 0x80 is -128 here, so that frame is just its two-byte header.
    const auto raw = static_cast<std::int8_t>(pending_[head_ + 1]);
    const std::size_t n = raw < 0 ? 0 : static_cast<std::size_t>(raw);
    if (have < 2 + n) return false;
    // The frame, then zeros to the end of the buffer, as a composed message has.
    const auto frameEnd = std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(head_), 2 + n, out.bytes.begin());
    std::fill(frameEnd, out.bytes.end(), 0);
    head_ += 2 + n;
    return true;
}

}  // namespace tolvane
