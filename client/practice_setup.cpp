/*
 * Finds the server and bot programs and the sample data, then builds the folders a practice game
 * runs in. preparePracticeFolders writes root/server with the shipped config.cfg and the practice
 * lines from practiceConfig. It then writes one botN folder per bot, holding a hosts.cfg aimed at
 * the loopback port, one character chosen by practiceCharacters and whichever optional bot files
 * the data holds. The first failure stops the work and comes back as a sentence; the folders
 * written until then stay.
 */
#include "practice_setup.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace tolvane::client {

namespace fs = std::filesystem;

namespace {

// True only for a regular file with the owner execute bit. The error_code overloads make a
// filesystem error give false instead of throwing.
bool isProgram(const fs::path& p) {
    std::error_code error;
    return fs::is_regular_file(p, error) &&
           (fs::status(p, error).permissions() & fs::perms::owner_exec) != fs::perms::none;
}

std::string installedName(std::string_view name) { return "tolvane-" + std::string(name); }

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool writeText(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

}  // namespace

// Both names beside the executable are tried first, then each PATH entry in order with only the
// installed name. Example: path "/a::/b" gives the pieces "/a", "" and "/b", and the empty piece
// is skipped because to equals from. The loop runs while from <= size so the last piece is read.
// When no ':' is left, min turns npos into size and from becomes size + 1, which ends the loop.
std::optional<fs::path> findProgram(const fs::path& exeDir, std::string_view name, std::string_view path) {
    for (const fs::path& candidate : {exeDir / name, exeDir / installedName(name)})
        if (isProgram(candidate)) return candidate;
    std::size_t from = 0;
    while (from <= path.size()) {
        const std::size_t to = std::min(path.find(':', from), path.size());
        if (to > from) {
            const fs::path candidate = fs::path(path.substr(from, to - from)) / installedName(name);
            if (isProgram(candidate)) return candidate;
        }
        from = to + 1;
    }
    return std::nullopt;
}

// An empty sourceData is passed over. When both folders qualify, the installed one wins.
std::optional<fs::path> findSampleData(const fs::path& exeDir, const fs::path& sourceData) {
    std::error_code error;
    for (const fs::path& candidate : {exeDir.parent_path() / "share" / "tolvane", sourceData})
        if (!candidate.empty() && fs::is_regular_file(candidate / "config.cfg", error) &&
            fs::is_directory(candidate / "bots", error))
            return candidate;
    return std::nullopt;
}

std::string practiceConfig(const std::string& shipped, std::uint16_t port, int players) {
    std::string text = shipped;
    // Without the added newline, the blank line and Port would run onto the last shipped line.
    if (!text.empty() && text.back() != '\n') text += '\n';
    // Later lines win over the shipped ones.
    text +=
        "\n# A practice game: a free local port, and the game starts once the person and\n"
        "# every bot have joined.\n";
    text += "Port " + std::to_string(port) + "\n";
    text += "MinPlayers " + std::to_string(players) + "\n";
    return text;
}

// The files are sorted before the shuffle, so one seed gives one order whatever order the
// directory listing returns. With fewer files than count the list wraps: 2 files and 3 bots give
// files 0, 1, 0. An empty or unreadable bots folder gives no files, and so an empty result.
std::vector<fs::path> practiceCharacters(const fs::path& data, int count, std::uint32_t seed) {
    std::vector<fs::path> all;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(data / "bots", error))
        if (entry.path().extension() == ".xml") all.push_back(entry.path());
    std::sort(all.begin(), all.end());
    std::shuffle(all.begin(), all.end(), std::mt19937(seed));
    std::vector<fs::path> chosen;
    for (int i = 0; i < count && !all.empty(); ++i) chosen.push_back(all[static_cast<std::size_t>(i) % all.size()]);
    return chosen;
}

std::string preparePracticeFolders(const fs::path& root, const fs::path& data, std::uint16_t port, int bots,
                                   std::uint32_t seed) {
    std::error_code error;
    const fs::path server = root / "server";
    fs::create_directories(server, error);
    if (error) return server.string() + ": " + error.message();
    // The player count is bots + 1, the person plus every bot, so 3 bots give MinPlayers 4. A
    // missing shipped config reads as empty text, and the practice lines then stand alone.
    if (!writeText(server / "config.cfg", practiceConfig(readText(data / "config.cfg"), port, bots + 1)))
        return (server / "config.cfg").string() + ": cannot be written";

    const std::vector<fs::path> characters = practiceCharacters(data, bots, seed);
    // The count can differ only when the bots folder holds no .xml file, because
    // practiceCharacters wraps otherwise. With zero bots no characters are needed and the check
    // passes.
    if (characters.size() != static_cast<std::size_t>(bots)) return (data / "bots").string() + ": holds no character";
    for (int i = 0; i < bots; ++i) {
        const fs::path bot = root / ("bot" + std::to_string(i + 1));
        // Creating bot/bots also creates the bot folder itself.
        fs::create_directories(bot / "bots", error);
        if (error) return bot.string() + ": " + error.message();
        if (!writeText(bot / "hosts.cfg", "127.0.0.1:" + std::to_string(port) + "\n"))
            return (bot / "hosts.cfg").string() + ": cannot be written";
        // One character in its folder: each bot plays a different one.
        const fs::path& character = characters[static_cast<std::size_t>(i)];
        const fs::path copy = bot / "bots" / character.filename();
        // With default options copy_file reports an error when the copy already exists, so
        // preparing into a root that was used before stops here.
        fs::copy_file(character, copy, error);
        if (error) return character.string() + ": " + error.message();
        // The bot rewrites its character after a game; installed data is read-only.
        fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, error);
        // Each of these files is copied only when the data holds it; a missing one is passed over.
        for (const char* file : {"delays.xml", "chat.xml", "emoConfig.xml"}) {
            if (!fs::exists(data / file)) continue;
            fs::copy_file(data / file, bot / file, error);
            if (error) return (data / file).string() + ": " + error.message();
        }
    }
    // An empty string is the success value the caller tests for.
    return {};
}

}  // namespace tolvane::client
