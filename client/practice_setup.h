// What a practice game against bots needs before anything runs: where the
// server and bot programs are, where the sample data is, and the folder each
// program is started in (its configuration, hosts.cfg and files, one bot
// character each). Starting and stopping the programs is practice_game.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::client {

inline constexpr int kMinPracticeBots = 1;
inline constexpr int kMaxPracticeBots = 7;

// A program beside the client's own executable, under its build name
// ("server") or its installed name ("tolvane-server"); else the installed
// name in one of the `path` folders (a PATH value, ':'-separated).
std::optional<std::filesystem::path> findProgram(const std::filesystem::path& exeDir, std::string_view name,
                                                 std::string_view path);

// The sample data: share/tolvane beside the executable's bin folder (an
// installed client), else `sourceData` (a client run from its build folder).
// A folder counts when it holds config.cfg and bots/.
std::optional<std::filesystem::path> findSampleData(const std::filesystem::path& exeDir,
                                                    const std::filesystem::path& sourceData);

// The shipped configuration with the practice game's port, and a game that
// starts only once the person and every bot are there.
std::string practiceConfig(const std::string& shipped, std::uint16_t port, int players);

// The character files for `count` bots: a different one for each as long as
// the data has enough, in an order drawn from `seed`.
std::vector<std::filesystem::path> practiceCharacters(const std::filesystem::path& data, int count, std::uint32_t seed);

// Writes server/ and bot1/ .. botN/ under `root` from the sample data; an
// empty text when all went well, else what failed.
std::string preparePracticeFolders(const std::filesystem::path& root, const std::filesystem::path& data,
                                   std::uint16_t port, int bots, std::uint32_t seed);

}  // namespace tolvane::client
