// The bot's reading of hosts.cfg: addresses only, ports carried over.
#include "hosts.h"

#include <string_view>

#include "hosts_file.h"

namespace tolvane::bot {

bool isDottedIpv4(const std::string& text) {
    int parts = 0;
    std::size_t i = 0;
    while (true) {
        int digits = 0;
        int value = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            value = value * 10 + (text[i] - '0');
            if (++digits > 3 || value > 255) return false;
            ++i;
        }
        if (digits == 0) return false;
        ++parts;
        if (i == text.size()) return parts == 4;
        if (text[i] != '.' || parts == 4) return false;
        ++i;
    }
}

namespace {
// The port is the leading digits between the first and a second ':', cut to
// 16 bits; 0 (also for no digits) keeps the port of the words before.
std::vector<HostEntry> interpret(const std::vector<HostsWord>& words) {
    std::vector<HostEntry> entries;
    std::uint16_t port = kDefaultPort;
    for (const HostsWord& w : words) {
        std::uint32_t value = 0;
        for (char c : std::string_view(w.port).substr(0, w.port.find(':'))) {
            if (c < '0' || c > '9') break;
            value = value * 10 + static_cast<std::uint32_t>(c - '0');
        }
        const auto truncated = static_cast<std::uint16_t>(value);
        if (truncated != 0) port = truncated;
        entries.push_back({w.host, port, isDottedIpv4(w.host)});
    }
    return entries;
}
}  // namespace

std::vector<HostEntry> parseHosts(std::istream& in) { return interpret(splitHostsWords(in)); }

std::vector<HostEntry> readHostsFile(const std::filesystem::path& path) { return interpret(readHostsWords(path)); }

}  // namespace tolvane::bot
