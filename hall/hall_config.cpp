// Reading the hall's configuration file.
#include "hall_config.h"

#include <fstream>
#include <sstream>

#include "program.h"
#include "text.h"

namespace tolvane::hall {

const TableTemplate* HallConfig::findTemplate(const std::string& name) const {
    for (const TableTemplate& t : templates)
        if (t.name == name) return &t;
    return nullptr;
}

// Writes the seat count and minimum into both the template and its copy of the rules, so the
// table's server gets the same limits the hall shows; for example, seats 4 and minimum 2 give
// rules.maxPlayers 4 and rules.minPlayers 2, and the loader keeps both within kMaxPlayers before
// they are narrowed to a byte.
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
            std::vector<std::string>& problems, const std::string& at) {
    // Only the next word is read, so a missing value reaches std::stol as an empty word, which
    // throws and is reported as "". The check that every character was used refuses trailing text:
    // "80a" parses as 80 with two characters used out of three, so it is a problem. A value
    // outside long's range throws std::out_of_range and is caught the same way. `out` is
    // meaningful only when this returns true.
    std::string word;
    words >> word;
    try {
        std::size_t used = 0;
        out = std::stol(word, &used);
        if (used == word.size() && out >= low && out <= high) return true;
    } catch (const std::exception&) {
    }
    problems.push_back(at + ": " + key + " takes a number from " + std::to_string(low) + " to " + std::to_string(high) +
                       ", not \"" + word + "\"");
    return false;
}

}  // namespace

ConfigReport loadHallConfig(HallConfig& config, std::istream& in, const std::filesystem::path& dir,
                            const std::string& fileName) {
    // This overload never clears `opened`; problems are only appended, so a file with errors still
    // yields whatever lines were valid.
    ConfigReport report{true, {}};
    std::vector<std::string>& problems = report.problems;
    // These keys serve only to suggest the nearest spelling for an unknown key.
    static const std::vector<std::string_view> keys = {
        "Port",    "MaxTables",  "ChooseMs",   "ChoosingSeconds", "BotsAfterSeconds",
        "WebPort", "WebAddress", "Characters", "Template"};
    std::string text;
    int line = 0;
    std::string at;  // "hall.cfg line 3"
    while (std::getline(in, text)) {
        ++line;
        at = fileName + " line " + std::to_string(line);
        // A '#' cuts the line wherever it stands, even inside a word, so no value can hold one.
        if (const std::size_t hash = text.find('#'); hash != std::string::npos) text.resize(hash);
        std::istringstream words(text);
        std::string key;
        if (!(words >> key)) continue;
        long v = 0;
        // Each key reads only the words it needs, so extra words on the line are ignored. A scalar
        // key given twice keeps its last valid value, while Template lines add up.
        if (key == "Port") {
            if (number(words, key, 1, 65535, v, problems, at)) config.port = static_cast<std::uint16_t>(v);
        } else if (key == "MaxTables") {
            if (number(words, key, 1, 100000, v, problems, at)) config.maxTables = static_cast<int>(v);
        } else if (key == "ChooseMs") {
            // Zero is allowed here, as it is for BotsAfterSeconds and WebPort, where the header
            // gives 0 a meaning of its own.
            if (number(words, key, 0, 600000, v, problems, at)) config.chooseMs = static_cast<std::uint32_t>(v);
        } else if (key == "ChoosingSeconds") {
            if (number(words, key, 1, 86400, v, problems, at)) config.choosingSeconds = static_cast<std::uint32_t>(v);
        } else if (key == "BotsAfterSeconds") {
            if (number(words, key, 0, 86400, v, problems, at)) config.botsAfterSeconds = static_cast<std::uint32_t>(v);
        } else if (key == "WebPort") {
            if (number(words, key, 0, 65535, v, problems, at)) config.webPort = static_cast<std::uint16_t>(v);
        } else if (key == "WebAddress") {
            std::string address;
            words >> address;
            if (address.empty())
                problems.push_back(at + ": WebAddress names no address");
            else
                config.webAddress = address;
        } else if (key == "Characters") {
            // The folder is joined to the configuration's folder; an absolute folder replaces it
            // under std::filesystem's operator/.
            std::string folder;
            words >> folder;
            if (folder.empty())
                problems.push_back(at + ": Characters names no folder");
            else
                config.characters = dir / folder;
        } else if (key == "Template") {
            std::string name, file;
            words >> name >> file;
            long seats = 0, fewest = 0;
            if (name.empty() || file.empty()) {
                problems.push_back(at + ": Template takes a name, a rules file, seats and minimum players");
                continue;
            }
            // Seats must be 2 to kMaxPlayers and the minimum 1 to kMaxPlayers. If the seats word
            // fails, the minimum is neither read nor reported, and both problems name the key
            // Template.
            if (!number(words, key, 2, kMaxPlayers, seats, problems, at) ||
                !number(words, key, 1, kMaxPlayers, fewest, problems, at))
                continue;
            // A name is refused unless it, plus one more byte, stays below kNameFieldSize.
            if (name.size() + 1 >= static_cast<std::size_t>(kNameFieldSize)) {
                problems.push_back(at + ": template name \"" + name + "\" is longer than " +
                                   std::to_string(kNameFieldSize - 1) + " bytes");
                continue;
            }
            // The first template with a name is kept and later ones are refused, so findTemplate
            // never has two matches to choose between.
            if (config.findTemplate(name)) {
                problems.push_back(at + ": a second template named \"" + name + "\"");
                continue;
            }
            // A minimum equal to the seat count is allowed: "4 4" is accepted, but "3 4" is
            // refused.
            if (fewest > seats) {
                problems.push_back(at + ": template " + name + " needs " + std::to_string(fewest) +
                                   " players but has " + std::to_string(seats) + " seats");
                continue;
            }
            // The rules file is read over the built-in defaults, so keys it leaves out keep their
            // default values.
            GameConfig rules = defaultConfig();
            const std::filesystem::path path = dir / file;
            // When unreadableReason gives a reason, loadConfig is not called at all. When it gives
            // none but loadConfig cannot open the file, the message says "not a file".
            const std::optional<std::string> unreadable = unreadableReason(path);
            const ConfigReport read = unreadable ? ConfigReport{} : loadConfig(rules, path);
            if (!read.opened) {
                problems.push_back(at + ": " + path.string() +
                                   ": cannot be read: " + unreadable.value_or("not a file"));
                continue;
            }
            // Problems inside the rules file are passed on, but the template is still added as
            // long as its file could be opened.
            problems.insert(problems.end(), read.problems.begin(), read.problems.end());
            TableTemplate t = makeTemplate(name, rules, static_cast<int>(seats), static_cast<int>(fewest));
            t.rulesFile = path;
            config.templates.push_back(std::move(t));
        } else {
            std::string what = at + ": " + key + ": unknown key";
            if (const std::optional<std::string_view> near = nearestWord(key, keys))
                what += "; did you mean " + std::string(*near) + "?";
            problems.push_back(what);
        }
    }
    // Having no template is reported as a problem, yet `opened` stays true.
    if (config.templates.empty()) problems.push_back(fileName + ": no Template line: the hall has no table to open");
    return report;
}

// A missing or unopenable file returns opened false with a single problem. A bare name such as
// "hall.cfg" has an empty parent, so relative paths then start from ".".
ConfigReport loadHallConfig(HallConfig& config, const std::filesystem::path& file) {
    std::ifstream in(file);
    if (const std::optional<std::string> why = unreadableReason(file); why || !in)
        return ConfigReport{false, {file.string() + ": cannot be read: " + why.value_or("not a file")}};
    return loadHallConfig(config, in, file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path(),
                          file.string());
}

}  // namespace tolvane::hall
