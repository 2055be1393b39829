// The connect dialog's fields, the recent servers and the failures of a round
// of connecting.
#include "server_list_model.h"

#include <algorithm>

namespace tolvane::client {

namespace {

// Only spaces and tabs are trimmed; text that is all blanks gives an empty string.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

// The checks run in order and only the first problem is reported; the address is set only when
// every check passes. Example: host "localhost" with port " 80 " gives port 80 once it is trimmed.
AddressParse typedAddress(const std::string& host, const std::string& port) {
    AddressParse result;
    const std::string h = trimmed(host);
    const std::string p = trimmed(port);
    if (h.empty()) {
        result.problem = "Type the server's host name or address.";
    } else if (h.find_first_of(": \t") != std::string::npos) {
        result.problem = "A host name holds no spaces or ':'; the port goes in its own field.";
    } else if (const std::optional<std::uint16_t> number = parsePort(p); !number) {
        result.problem = "The port is a number from 1 to 65535.";
    } else {
        result.address = ServerAddress{h, *number, kTypedOrigin};
    }
    return result;
}

// Kept texts are read in order until kMaxRecent are held, and the ones that do not parse or repeat
// an earlier one are passed over. Repeats are found by comparing text(), so two entries count as
// the same only when text() writes them alike.
RecentServers::RecentServers(const std::vector<std::string>& kept) {
    for (const std::string& text : kept) {
        if (servers_.size() == kMaxRecent) break;
        const AddressParse parsed = parseServerAddress(text, "");
        if (!parsed.address) continue;
        const bool repeated = std::any_of(servers_.begin(), servers_.end(),
                                          [&](const ServerAddress& s) { return s.text() == parsed.address->text(); });
        if (!repeated) servers_.push_back(*parsed.address);
    }
}

std::vector<std::string> RecentServers::kept() const {
    std::vector<std::string> texts;
    for (const ServerAddress& s : servers_) texts.push_back(s.text());
    return texts;
}

// Returns false when the server is already first, so nothing changed. Otherwise any older copy is
// removed and the server goes to the front, and the oldest entry falls off past kMaxRecent.
bool RecentServers::remember(const ServerAddress& server) {
    // Kept without its origin: where it came from this time says nothing of the next.
    const ServerAddress entry{server.host, server.port, ""};
    if (!servers_.empty() && servers_.front() == entry) return false;
    std::erase(servers_, entry);
    servers_.insert(servers_.begin(), entry);
    if (servers_.size() > kMaxRecent) servers_.resize(kMaxRecent);
    return true;
}

ConnectAttempts::ConnectAttempts(Source source, std::vector<ServerAddress> servers, std::vector<std::string> problems)
    : source_(source), servers_(std::move(servers)), problems_(std::move(problems)) {}

ConnectAttempts ConnectAttempts::missingHostsFile() {
    ConnectAttempts attempts;
    attempts.fileMissing_ = true;
    return attempts;
}

// current_ is cleared first, so a failure reported after the list has run out is not charged to
// the last server.
std::optional<ServerAddress> ConnectAttempts::next() {
    current_.reset();
    if (next_ < servers_.size()) current_ = servers_[next_++];
    return current_;
}

void ConnectAttempts::failed(const std::string& why) { failures_.push_back(why); }

void ConnectAttempts::failed(ConnectFailure failure) {
    // Without a current server there is no address to phrase the failure with, so it is dropped.
    if (current_) failed(connectFailureText(failure, *current_));
}

std::string ConnectAttempts::boxText() const {
    std::string text = "Couldn't connect to server.";
    if (source_ == Source::HostsFile) text += " Check hosts.cfg and try again.";
    text += "\n";
    // A missing hosts file ends the text before any failures are listed.
    if (fileMissing_) return text + "\nThere is no hosts.cfg in this folder.";
    if (servers_.empty() && problems_.empty()) return text + "\nhosts.cfg lists no server.";
    // Connection failures come first, then the problems found while reading the list.
    for (const std::string& line : failures_) text += "\n" + line;
    for (const std::string& line : problems_) text += "\n" + line;
    return text;
}

}  // namespace tolvane::client
