// The bot's reading of hosts.cfg.
#include "hosts.h"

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

HostEntry hostEntry(const ServerAddress& server) {
    return {server.host, server.port, isDottedIpv4(server.host), server.origin};
}

namespace {
// Every listed server becomes an entry in order, and the list's problems are passed on unchanged.
BotHosts interpret(const HostsList& list) {
    BotHosts hosts;
    for (const ServerAddress& s : list.servers) hosts.entries.push_back(hostEntry(s));
    hosts.problems = list.problems;
    return hosts;
}
}  // namespace

BotHosts parseHostsFile(std::istream& in) { return interpret(parseHostsList(in)); }

std::vector<HostEntry> parseHosts(std::istream& in) { return parseHostsFile(in).entries; }

// The problems of the file are dropped here; only the entries are returned.
std::vector<HostEntry> readHostsFile(const std::filesystem::path& path) {
    return interpret(readHostsList(path)).entries;
}

}  // namespace tolvane::bot
