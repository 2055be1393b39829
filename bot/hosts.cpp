// Reading hosts.cfg.
#include "hosts.h"

#include <fstream>
#include <istream>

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

std::vector<HostEntry> parseHosts(std::istream& in) {
    std::vector<HostEntry> entries;
    std::uint16_t port = kDefaultPort;
    std::string word;
    while (in >> word) {
        const auto colon = word.find(':');
        const std::string host = word.substr(0, colon);
        if (colon != std::string::npos) {
            const auto second = word.find(':', colon + 1);
            const std::string portText =
                word.substr(colon + 1, second == std::string::npos ? second : second - colon - 1);
            std::uint32_t value = 0;
            for (char c : portText) {
                if (c < '0' || c > '9') break;
                value = value * 10 + static_cast<std::uint32_t>(c - '0');
            }
            const auto truncated = static_cast<std::uint16_t>(value);
            if (truncated != 0) port = truncated;
        }
        entries.push_back({host, port, isDottedIpv4(host)});
    }
    return entries;
}

std::vector<HostEntry> readHostsFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) return {};
    return parseHosts(in);
}

}  // namespace tolvane::bot
