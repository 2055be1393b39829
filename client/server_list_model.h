// Where the window connects, without a toolkit: the fields of the "Connect
// to server" dialog, the recent servers kept with the window's settings, and
// the servers of one connection attempt with what each failure was, for the
// box that says why no server could be reached.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "net_address.h"

namespace tolvane::client {

// The origin of an address typed into the dialog, in messages about it.
inline constexpr const char* kTypedOrigin = "Connect to server";

// The address the dialog's fields make (spaces around either are dropped),
// or the line under the fields that says what to mend.
AddressParse typedAddress(const std::string& host, const std::string& port);

// The servers the window reached, most recent first, at most kMaxRecent;
// each one once.
class RecentServers {
public:
    static constexpr std::size_t kMaxRecent = 8;

    RecentServers() = default;
    // From the texts the settings keep ("host:port", most recent first);
    // those that are no address, and repeats, are left out.
    explicit RecentServers(const std::vector<std::string>& kept);

    const std::vector<ServerAddress>& servers() const { return servers_; }
    // The texts to keep in the settings, most recent first.
    std::vector<std::string> kept() const;
    // `server` comes first; an older entry of the same host and port goes.
    // False when the list did not change (it was first already).
    bool remember(const ServerAddress& server);

private:
    std::vector<ServerAddress> servers_;
};

// One round of connecting: the servers to try in order, and why each that
// was tried failed.
class ConnectAttempts {
public:
    enum class Source {
        HostsFile,   // hosts.cfg: the box tells the person to check it
        HostOption,  // --host
        Typed,       // the dialog
    };

    ConnectAttempts() = default;
    // `problems` are the lines of the hosts file that were refused.
    ConnectAttempts(Source source, std::vector<ServerAddress> servers, std::vector<std::string> problems = {});
    // No hosts file was found.
    static ConnectAttempts missingHostsFile();

    Source source() const { return source_; }
    // The next server to try, or nothing when every one was tried.
    std::optional<ServerAddress> next();
    // The server last handed out by next(), or nothing.
    const std::optional<ServerAddress>& current() const { return current_; }
    // The current server failed: `why` is the whole line, naming it.
    void failed(const std::string& why);
    void failed(ConnectFailure failure);

    // What the box says when no server could be reached: "Check hosts.cfg"
    // only when the servers came from that file; then every failure and
    // every line refused, one per line.
    std::string boxText() const;

private:
    Source source_ = Source::HostsFile;
    std::vector<ServerAddress> servers_;
    std::vector<std::string> problems_;
    std::vector<std::string> failures_;
    std::size_t next_ = 0;
    std::optional<ServerAddress> current_;
    bool fileMissing_ = false;
};

}  // namespace tolvane::client
