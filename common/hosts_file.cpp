// Splitting hosts.cfg into words.
#include "hosts_file.h"

#include <fstream>

namespace tolvane {

std::vector<HostsWord> splitHostsWords(std::istream& in) {
    std::vector<HostsWord> words;
    std::string word;
    while (in >> word) {
        const auto colon = word.find(':');
        std::string host = word.substr(0, colon);
        std::string port = colon == std::string::npos ? std::string() : word.substr(colon + 1);
        words.push_back({std::move(word), std::move(host), std::move(port)});
    }
    return words;
}

std::vector<HostsWord> readHostsWords(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) return {};
    return splitHostsWords(in);
}

}  // namespace tolvane
