// The two files the client reads at start-up: the server list in hosts.cfg
// (read as hosts_file.h says) and the chat lines in chat.xml.
#pragma once

#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "net_address.h"

namespace tolvane::client {

// Where the window takes its start-up files from; by default the working
// folder's.
struct StartupFiles {
    std::filesystem::path hosts = "hosts.cfg";
    std::filesystem::path chat = "chat.xml";
    // When set, the one server to connect to, in place of the hosts file.
    std::optional<ServerAddress> host;
};

// The text of every "chatChoice" child of the document's first element, in
// order; empty when the file is missing or not XML.
std::vector<std::string> loadChatLines(const std::filesystem::path& path);

// The chat lines and, when there are none, the log line that says why: the
// file is missing, cannot be read as XML, or holds no line. Empty when the
// file gave lines.
struct ChatLines {
    std::vector<std::string> lines;
    std::string warning;
};
ChatLines readChatLines(const std::filesystem::path& path);

}  // namespace tolvane::client
