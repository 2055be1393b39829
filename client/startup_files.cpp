// The client's reading of hosts.cfg and chat.xml.
#include "startup_files.h"

#include "chat_file.h"
#include "hosts_file.h"

namespace tolvane::client {

std::vector<HostEntry> readHostEntries(std::istream& in) {
    std::vector<HostEntry> entries;
    for (HostsWord& w : splitHostsWords(in)) {
        if (w.word.size() > kMaxHostToken || w.host.empty() || w.port.empty()) continue;
        entries.push_back({std::move(w.host), std::move(w.port)});
    }
    return entries;
}

std::vector<std::string> loadChatLines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    if (auto choices = readChatFile(path)) {
        for (ChatChoice& c : *choices) lines.push_back(std::move(c.text));
    }
    return lines;
}

}  // namespace tolvane::client
