// The hall's configuration file: its port, how many tables it may run at
// once, how long a newcomer may take to choose a table, whether tables are
// filled with the hall's own bots after a wait, and the table templates, each
// a rules file (config.cfg's format) with its seats and minimum players.
//
//   Port 8090
//   MaxTables 100
//   ChooseMs 1500          # a connection that asks for nothing is seated after this
//   BotsAfterSeconds 30    # 0: never fill a table with bots
//   Characters .           # folder of bots/*.xml, emoConfig.xml, delays.xml, chat.xml
//   WebPort 8091           # the web page, JSON and metrics; 0: none
//   WebAddress 127.0.0.1   # where the web page listens
//   Template quick config.cfg 4 2   # name, rules file, seats, minimum players
//
// Paths are taken from the folder of the configuration file. The first
// template is the one a table opens from when nobody asked for one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>
#include <vector>

#include "rules.h"

namespace tolvane::hall {

struct TableTemplate {
    std::string name;
    std::filesystem::path rulesFile;  // empty: the built-in rules
    GameConfig config;                // the rules file, seats and minimum applied
    int seats = 4;
    int minPlayers = 2;
};

struct HallConfig {
    std::uint16_t port = 8090;
    int maxTables = 100;
    std::uint32_t chooseMs = 1500;
    // A connection that asked for something but has not chosen a table goes
    // after this long.
    std::uint32_t choosingSeconds = 300;
    std::uint32_t botsAfterSeconds = 0;
    std::filesystem::path characters = ".";
    std::uint16_t webPort = 0;  // 0: no web page
    std::string webAddress = "127.0.0.1";
    std::vector<TableTemplate> templates;

    const TableTemplate* findTemplate(const std::string& name) const;
};

// Reads the file over the defaults; problems (unknown keys, values out of
// range, rules files that cannot be read, no template at all) are collected,
// never thrown. `opened` is false when the file cannot be read.
ConfigReport loadHallConfig(HallConfig& config, const std::filesystem::path& file);
// `dir` is where relative paths start; each problem names `fileName` and the
// line ("hall.cfg line 3: ..."), or the rules file it is about.
ConfigReport loadHallConfig(HallConfig& config, std::istream& in, const std::filesystem::path& dir,
                            const std::string& fileName = "hall.cfg");

// A template from a configuration already read, for tests and defaults.
TableTemplate makeTemplate(std::string name, const GameConfig& rules, int seats, int minPlayers);

// "quick: 2-4 players": the rules in short, as MsgTableInfo carries them.
std::string rulesInShort(const TableTemplate& t);

}  // namespace tolvane::hall
