// loadConfig on arbitrary text: it never crashes, and whatever the text says,
// the rules it produces still encode and decode to themselves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "rules.h"

using namespace tolvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    GameConfig config = defaultConfig();
    const ConfigReport report = loadConfig(config, in);
    if (!report.opened) std::abort();
    std::array<std::uint8_t, Rules::kSize> bytes{};
    config.rules.encode(bytes.data());
    std::array<std::uint8_t, Rules::kSize> again{};
    Rules::decode(bytes.data()).encode(again.data());
    if (bytes != again) std::abort();
    return 0;
}
