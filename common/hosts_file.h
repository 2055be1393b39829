// hosts.cfg: the servers the bot and the client try, in file order. Words are
// separated by spaces, tabs and line ends; each is "host:port" with a host
// name or dotted IPv4 address. A word without ':' takes the port of the word
// before it (8080 before any). A word whose port is not within 1-65535 (nor a
// TCP service name), or which has no host, is a problem of the file, named by
// its line: it is reported, never guessed at.
#pragma once

#include <filesystem>
#include <istream>
#include <string>
#include <vector>

#include "net_address.h"

namespace tolvane {

// One whitespace-separated word of hosts.cfg, split at its first ':'.
struct HostsWord {
    std::string word;    // the word as written
    std::string host;    // before the first ':'; the whole word when it has none
    std::string port;    // after the first ':', any further ':' included; empty when there is none
    int line = 1;        // counted from 1
    bool colon = false;  // the word has a ':'

    bool operator==(const HostsWord&) const = default;
};

// Every word in file order (spaces, tabs and line ends separate words).
std::vector<HostsWord> splitHostsWords(std::istream& in);

// The file's servers, each with the origin "hosts.cfg line N", and a line for
// each word refused ("hosts.cfg line 3: port \"99999\" is not within 1-65535 ...").
struct HostsList {
    std::vector<ServerAddress> servers;
    std::vector<std::string> problems;
    bool found = true;  // false when the file cannot be opened (then both are empty)

    // Every problem in one line, "; " between them; empty when there is none.
    std::string problemsLine() const;
};
HostsList parseHostsList(std::istream& in, const std::string& fileName = "hosts.cfg");
HostsList readHostsList(const std::filesystem::path& path);

}  // namespace tolvane
