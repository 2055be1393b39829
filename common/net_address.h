// A server's address as people write it, on a command line, in hosts.cfg or
// in the client's "Connect to server" dialog: a host name or dotted IPv4
// address, ':', and a port. Every address keeps where it came from, so that
// a message about it can say which option or which line to mend.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

// The port of a hosts.cfg entry written without one, until an entry names one.
inline constexpr std::uint16_t kDefaultPort = 8080;

struct ServerAddress {
    std::string host;  // a host name or a dotted IPv4 address, resolved when connecting
    std::uint16_t port = kDefaultPort;
    std::string origin;  // "--host", "hosts.cfg line 3", ...; empty when unknown

    // "host:port".
    std::string text() const;
    // "host:port (origin)", or only "host:port" without an origin.
    std::string described() const;

    bool operator==(const ServerAddress&) const = default;
};

// A port as written: decimal digits with a value from 1 to 65535, or the
// name of a TCP service the system knows (/etc/services). Nothing otherwise:
// a number out of range is refused, never cut to 16 bits.
std::optional<std::uint16_t> parsePort(std::string_view text);

// Why a port cannot be taken, for messages: "port \"99999\" is not within 1-65535".
std::string portProblem(std::string_view text);

// "HOST:PORT" split at its first ':', both parts required. Either the
// address (with `origin`) or the reason it is refused, to follow "origin: ".
struct AddressParse {
    std::optional<ServerAddress> address;
    std::string problem;
};
AddressParse parseServerAddress(std::string_view text, const std::string& origin);

// Why a connection could not be made, in the words of every program's messages.
enum class ConnectFailure {
    UnknownHost,  // the name resolves to no IPv4 address
    Refused,      // nobody listens there
    NoAnswer,     // nothing came back within the time-out
    Failed,       // any other error of the system
};
// "no answer from localhost:8080 (--host)" and the like.
std::string connectFailureText(ConnectFailure failure, const ServerAddress& address);

}  // namespace tolvane
