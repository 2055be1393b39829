// hosts.cfg as words. The bot and the client read the same file but make
// different entries of it (the bot: IPv4 addresses and a port carried over
// from word to word; the client: "host:port" tokens it resolves), so this
// reader only splits; each program interprets the words itself.
#pragma once

#include <filesystem>
#include <istream>
#include <string>
#include <vector>

namespace tolvane {

// One whitespace-separated word of hosts.cfg, split at its first ':'.
struct HostsWord {
    std::string word;  // the word as written
    std::string host;  // before the first ':'; the whole word when it has none
    std::string port;  // after the first ':', any further ':' included; empty when there is none

    bool operator==(const HostsWord&) const = default;
};

// Every word in file order (spaces, tabs and line ends separate words).
std::vector<HostsWord> splitHostsWords(std::istream& in);
// Nothing when the file cannot be opened.
std::vector<HostsWord> readHostsWords(const std::filesystem::path& path);

}  // namespace tolvane
