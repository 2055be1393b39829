// The frame reader fed arbitrary bytes in arbitrary chunks: every frame it
// yields is whole and in range, and the bytes it consumed and still holds add
// up to what it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "protocol.h"

using namespace tolvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FrameReader reader;
    std::size_t fed = 0, taken = 0;
    std::size_t i = 0;
    while (i < size) {
        // The first byte of each chunk says how long the chunk is.
        const std::size_t chunk = std::min<std::size_t>(size - i, 1 + data[i] % 64);
        reader.append(data + i, chunk);
        fed += chunk;
        i += chunk;
        Message m;
        while (reader.next(m)) {
            if (m.length() < 0 || m.length() > kMaxPayload || m.size() != 2 + static_cast<std::size_t>(m.length()))
                std::abort();
            taken += m.size();
        }
    }
    if (taken + reader.buffered() != fed) std::abort();
    return 0;
}
