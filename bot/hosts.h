// hosts.cfg: the servers the bot tries, in file order. Each word is an IPv4
// address in dotted-decimal form, optionally followed by ":" and a port; a
// word without a port (or with port 0) uses the last port given before it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace tolvane::bot {

inline constexpr std::uint16_t kDefaultPort = 8080;

struct HostEntry {
    std::string address;  // as written; only meaningful when `numeric`
    std::uint16_t port = kDefaultPort;
    bool numeric = false;  // a dotted-decimal IPv4 address (names are never resolved)

    bool operator==(const HostEntry&) const = default;
};

bool isDottedIpv4(const std::string& text);
std::vector<HostEntry> parseHosts(std::istream& in);
// Nothing when the file cannot be opened.
std::vector<HostEntry> readHostsFile(const std::filesystem::path& path);

}  // namespace tolvane::bot
