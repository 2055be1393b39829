// An installed client for the window tests of practice games: the test
// build of the client, the server and the bot side by side in prefix/bin,
// the sample data in prefix/share/tolvane, made quick: every building free,
// nothing needed before Walls, four actions a turn, no pauses.
#pragma once

#include <filesystem>
#include <regex>
#include <string>
#include <system_error>

#include "test_support.h"

namespace tolvane::testing {

// The shipped delays with every pause set to zero.
inline std::string noDelays(const std::string& shipped) {
    return std::regex_replace(shipped, std::regex(R"#((delay|variance)="[0-9]+")#"), "$1=\"0\"");
}

// Installs under `dir`/prefix; `extraConfig` is added to the quick settings.
inline void installQuickPractice(const TempDir& dir, const std::string& extraConfig = "") {
    namespace fs = std::filesystem;
    const fs::path bin = dir.path() / "prefix/bin";
    fs::create_directories(bin);
    for (const char* program : {"client_uitest", "server", "bot"}) {
        std::error_code linked;
        fs::create_hard_link(binDir() / program, bin / program, linked);
        if (linked) fs::copy_file(binDir() / program, bin / program);
    }
    const fs::path share = dir.path() / "prefix/share/tolvane";
    fs::create_directories(share);
    fs::copy(dataDir(), share, fs::copy_options::recursive);
    dir.write("prefix/share/tolvane/config.cfg",
              dir.read("prefix/share/tolvane/config.cfg") +
                  "ActionsPerTurn 4\nBuildingsNeeded 0\nCostGuild 0 0 0 0\nCostMarket 0 0 0 0\n"
                  "CostManufacture 0 0 0 0\nCostTower 0 0 0 0\nCostMill 0 0 0 0\nCostWalls 0 0 0 0\n"
                  "CostPalace 0 0 0 0\n" +
                  extraConfig);
    dir.write("prefix/share/tolvane/delays.xml", noDelays(dir.read("prefix/share/tolvane/delays.xml")));
}

}  // namespace tolvane::testing
