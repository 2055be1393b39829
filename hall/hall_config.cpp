// Reading the hall's configuration file.
#include "hall_config.h"

#include <fstream>
#include <sstream>

namespace tolvane::hall {

const TableTemplate* HallConfig::findTemplate(const std::string& name) const {
    for (const TableTemplate& t : templates)
        if (t.name == name) return &t;
    return nullptr;
}

TableTemplate makeTemplate(std::string name, const GameConfig& rules, int seats, int minPlayers) {
    TableTemplate t;
    t.name = std::move(name);
    t.config = rules;
    t.seats = seats;
    t.minPlayers = minPlayers;
    t.config.rules.maxPlayers = static_cast<std::uint8_t>(seats);
    t.config.rules.minPlayers = static_cast<std::uint8_t>(minPlayers);
    return t;
}

std::string rulesInShort(const TableTemplate& t) {
    return t.name + ": " + std::to_string(t.minPlayers) + "-" + std::to_string(t.seats) + " players";
}

namespace {

// A whole number in [low, high] for `key`, or a problem.
bool number(std::istringstream& words, const std::string& key, long low, long high, long& out,
            std::vector<std::string>& problems, int line) {
    std::string word;
    words >> word;
    try {
        std::size_t used = 0;
        out = std::stol(word, &used);
        if (used == word.size() && out >= low && out <= high) return true;
    } catch (const std::exception&) {
    }
    problems.push_back("line " + std::to_string(line) + ": " + key + " takes a number from " + std::to_string(low) +
                       " to " + std::to_string(high) + ", not \"" + word + "\"");
    return false;
}

}  // namespace

ConfigReport loadHallConfig(HallConfig& config, std::istream& in, const std::filesystem::path& dir) {
    ConfigReport report{true, {}};
    std::vector<std::string>& problems = report.problems;
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        if (const std::size_t hash = text.find('#'); hash != std::string::npos) text.resize(hash);
        std::istringstream words(text);
        std::string key;
        if (!(words >> key)) continue;
        long v = 0;
        if (key == "Port") {
            if (number(words, key, 1, 65535, v, problems, line)) config.port = static_cast<std::uint16_t>(v);
        } else if (key == "MaxTables") {
            if (number(words, key, 1, 100000, v, problems, line)) config.maxTables = static_cast<int>(v);
        } else if (key == "ChooseMs") {
            if (number(words, key, 0, 600000, v, problems, line)) config.chooseMs = static_cast<std::uint32_t>(v);
        } else if (key == "ChoosingSeconds") {
            if (number(words, key, 1, 86400, v, problems, line)) config.choosingSeconds = static_cast<std::uint32_t>(v);
        } else if (key == "BotsAfterSeconds") {
            if (number(words, key, 0, 86400, v, problems, line))
                config.botsAfterSeconds = static_cast<std::uint32_t>(v);
        } else if (key == "WebPort") {
            if (number(words, key, 0, 65535, v, problems, line)) config.webPort = static_cast<std::uint16_t>(v);
        } else if (key == "WebAddress") {
            std::string address;
            words >> address;
            if (address.empty())
                problems.push_back("line " + std::to_string(line) + ": WebAddress names no address");
            else
                config.webAddress = address;
        } else if (key == "Characters") {
            std::string folder;
            words >> folder;
            if (folder.empty())
                problems.push_back("line " + std::to_string(line) + ": Characters names no folder");
            else
                config.characters = dir / folder;
        } else if (key == "Template") {
            std::string name, file;
            words >> name >> file;
            long seats = 0, fewest = 0;
            if (name.empty() || file.empty()) {
                problems.push_back("line " + std::to_string(line) +
                                   ": Template takes a name, a rules file, seats and minimum players");
                continue;
            }
            if (!number(words, key, 2, kMaxPlayers, seats, problems, line) ||
                !number(words, key, 1, kMaxPlayers, fewest, problems, line))
                continue;
            if (name.size() + 1 >= static_cast<std::size_t>(kNameFieldSize)) {
                problems.push_back("line " + std::to_string(line) + ": template name \"" + name + "\" is longer than " +
                                   std::to_string(kNameFieldSize - 1) + " bytes");
                continue;
            }
            if (config.findTemplate(name)) {
                problems.push_back("line " + std::to_string(line) + ": a second template named \"" + name + "\"");
                continue;
            }
            if (fewest > seats) {
                problems.push_back("line " + std::to_string(line) + ": template " + name + " needs " +
                                   std::to_string(fewest) + " players but has " + std::to_string(seats) + " seats");
                continue;
            }
            GameConfig rules = defaultConfig();
            const std::filesystem::path path = dir / file;
            const ConfigReport read = loadConfig(rules, path);
            if (!read.opened) {
                problems.push_back("line " + std::to_string(line) + ": " + path.string() + ": cannot be read");
                continue;
            }
            for (const std::string& p : read.problems) problems.push_back(path.string() + ": " + p);
            TableTemplate t = makeTemplate(name, rules, static_cast<int>(seats), static_cast<int>(fewest));
            t.rulesFile = path;
            config.templates.push_back(std::move(t));
        } else {
            problems.push_back("line " + std::to_string(line) + ": unknown key \"" + key + "\"");
        }
    }
    if (config.templates.empty()) problems.push_back("no Template line: the hall has no table to open");
    return report;
}

ConfigReport loadHallConfig(HallConfig& config, const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return ConfigReport{false, {file.string() + ": cannot be read"}};
    return loadHallConfig(config, in, file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path());
}

}  // namespace tolvane::hall
