// Reading hosts.cfg into servers and problems.
#include "hosts_file.h"

#include <fstream>

namespace tolvane {

std::vector<HostsWord> splitHostsWords(std::istream& in) {
    std::vector<HostsWord> words;
    int line = 1;
    std::string word;
    char c = 0;
    // Host and port are cut from word before it is moved. clear() afterwards is needed because a
    // moved-from string is left valid but unspecified.
    const auto finish = [&] {
        if (word.empty()) return;
        const auto colon = word.find(':');
        std::string host = word.substr(0, colon);
        std::string port = colon == std::string::npos ? std::string() : word.substr(colon + 1);
        words.push_back({std::move(word), std::move(host), std::move(port), line, colon != std::string::npos});
        word.clear();
    };
    while (in.get(c)) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') {
            finish();
            if (c == '\n') ++line;
        } else {
            word += c;
        }
    }
    // A last word with no whitespace after it.
    finish();
    return words;
}

std::string HostsList::problemsLine() const {
    std::string line;
    for (const std::string& problem : problems) line += (line.empty() ? "" : "; ") + problem;
    return line;
}

HostsList parseHostsList(std::istream& in, const std::string& fileName) {
    HostsList list;
    // The port carries over: in "a:9000 b", b takes 9000. A refused word leaves it as it was.
    std::uint16_t port = kDefaultPort;
    for (const HostsWord& w : splitHostsWords(in)) {
        const std::string origin = fileName + " line " + std::to_string(w.line);
        // A word such as ":80" has no host and sets no port.
        if (w.host.empty()) {
            list.problems.push_back(origin + ": \"" + w.word + "\" has no host before ':'");
            continue;
        }
        if (w.colon) {
            const std::optional<std::uint16_t> given = parsePort(w.port);
            if (!given) {
                list.problems.push_back(origin + ": " + portProblem(w.port));
                continue;
            }
            port = *given;
        }
        list.servers.push_back({w.host, port, origin});
    }
    return list;
}

HostsList readHostsList(const std::filesystem::path& path) {
    std::ifstream in(path);
    // Only an unopenable file sets found to false; parse problems leave it true.
    if (!in) {
        HostsList missing;
        missing.found = false;
        return missing;
    }
    // Origins name only the file name, not the full path.
    return parseHostsList(in, path.filename().string());
}

}  // namespace tolvane
