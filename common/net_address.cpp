// Server addresses as written, and the words for a failed connection.
#include "net_address.h"

#include <netdb.h>
#include <netinet/in.h>

#include <array>

namespace tolvane {

std::string ServerAddress::text() const { return host + ":" + std::to_string(port); }

std::string ServerAddress::described() const { return origin.empty() ? text() : text() + " (" + origin + ")"; }

// Digits are added one at a time and refused once the value passes 65535, so no digit string can
// overflow: for "70000" the value is 7000 after four digits and 70000 after the fifth, which is
// refused. Port 0 is refused as well.
std::optional<std::uint16_t> parsePort(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (text.find_first_not_of("0123456789") == std::string_view::npos) {
        std::uint32_t value = 0;
        for (char c : text) {
            value = value * 10 + static_cast<std::uint32_t>(c - '0');
            if (value > 65535) return std::nullopt;
        }
        if (value == 0) return std::nullopt;
        return static_cast<std::uint16_t>(value);
    }
    // A service name; the reentrant lookup, since bots may be read in threads.
    const std::string name(text);
    servent entry{};
    servent* found = nullptr;
    std::array<char, 1024> buffer{};
    // A non-zero return means the lookup failed, and a null `found` means no TCP service has that
    // name; either way there is no port.
    if (getservbyname_r(name.c_str(), "tcp", &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return std::nullopt;
    // The service entry holds the port in network byte order; ntohs turns it into the host's
    // order.
    const auto port = static_cast<std::uint16_t>(ntohs(static_cast<std::uint16_t>(found->s_port)));
    if (port == 0) return std::nullopt;
    return port;
}

std::string portProblem(std::string_view text) {
    if (text.empty()) return "no port after ':'";
    return "port \"" + std::string(text) + "\" is not within 1-65535 (nor a TCP service name)";
}

AddressParse parseServerAddress(std::string_view text, const std::string& origin) {
    AddressParse result;
    const std::size_t colon = text.find(':');
    // A colon first in the text means an empty host, refused like a missing colon.
    if (colon == std::string_view::npos || colon == 0) {
        result.problem = "\"" + std::string(text) + "\" is not HOST:PORT";
        return result;
    }
    // Everything after the first colon is the port, so "a:80:90" hands "80:90" to parsePort; "a:"
    // hands it an empty text, reported as no port.
    const std::string_view portText = text.substr(colon + 1);
    const std::optional<std::uint16_t> port = parsePort(portText);
    if (!port) {
        result.problem = portProblem(portText);
        return result;
    }
    result.address = ServerAddress{std::string(text.substr(0, colon)), *port, origin};
    return result;
}

std::string connectFailureText(ConnectFailure failure, const ServerAddress& address) {
    switch (failure) {
        case ConnectFailure::UnknownHost:
            return "no IPv4 address known for " + address.described();
        case ConnectFailure::Refused:
            return "connection refused by " + address.described();
        case ConnectFailure::NoAnswer:
            return "no answer from " + address.described();
        // Failed, like any value that is not one of the enumerators, gets the general text after
        // the switch.
        case ConnectFailure::Failed:
            break;
    }
    return "cannot connect to " + address.described();
}

}  // namespace tolvane
