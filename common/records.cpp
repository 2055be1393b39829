// Record layouts that are not on the path of every frame: names, clearing,
// and the conspiracy record.
#include "records.h"

#include <algorithm>
#include <cstring>

namespace tolvane {

void PlayerRecord::setName(std::string_view newName) {
    // Clearing the whole field first leaves no bytes of an older, longer name. The copy stops at
    // 19 characters, so the last byte stays NUL.
    name.fill('\0');
    const std::size_t n = std::min<std::size_t>(newName.size(), kNameFieldSize - 1);
    std::memcpy(name.data(), newName.data(), n);
}

void ConspiracyRecord::clear() {
    invited.fill(0);
    initiator = -1;
    target = 0;
    building = 0;
    for (auto& pledge : pledges) pledge.fill(kNoPledge);
}

void ConspiracyRecord::encode(std::uint8_t* out) const {
    std::memcpy(out, invited.data(), kMaxPlayers);
    // Offsets 0 to 7 hold the kMaxPlayers invitation bytes, and the fields follow from 8. An
    // initiator of -1 goes out as 0xFF, and decode casts it back to -1.
    out[8] = static_cast<std::uint8_t>(initiator);
    out[9] = target;
    out[10] = building;
    encodeAmounts(pledges, out + 11);
}

ConspiracyRecord ConspiracyRecord::decode(const std::uint8_t* in) {
    ConspiracyRecord c;
    std::memcpy(c.invited.data(), in, kMaxPlayers);
    c.initiator = static_cast<std::int8_t>(in[8]);
    c.target = in[9];
    c.building = in[10];
    decodeAmounts(in + 11, c.pledges);
    return c;
}

}  // namespace tolvane
