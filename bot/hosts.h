// hosts.cfg as the bot takes it: the servers to try, in file order (see
// hosts_file.h for the format), each a host name or dotted IPv4 address
// resolved when the bot connects.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "net_address.h"

namespace tolvane::bot {

using tolvane::kDefaultPort;

struct HostEntry {
    HostEntry() = default;
    HostEntry(std::string address_, std::uint16_t port_, bool numeric_, std::string origin_ = {})
        : address(std::move(address_)), port(port_), numeric(numeric_), origin(std::move(origin_)) {}

    std::string address;  // a host name or a dotted IPv4 address, as written
    std::uint16_t port = kDefaultPort;
    bool numeric = false;  // a dotted-decimal IPv4 address, reachable without resolving a name
    std::string origin;    // where the entry came from: "hosts.cfg line 2", "--host"

    // "address:port (origin)", for messages.
    std::string described() const { return ServerAddress{address, port, origin}.described(); }

    bool operator==(const HostEntry&) const = default;
};

bool isDottedIpv4(const std::string& text);
HostEntry hostEntry(const ServerAddress& server);

// The entries and, for every word refused, a line that names it.
struct BotHosts {
    std::vector<HostEntry> entries;
    std::vector<std::string> problems;
};
BotHosts parseHostsFile(std::istream& in);
// The usable entries only.
std::vector<HostEntry> parseHosts(std::istream& in);
// Nothing when the file cannot be opened.
std::vector<HostEntry> readHostsFile(const std::filesystem::path& path);

}  // namespace tolvane::bot
