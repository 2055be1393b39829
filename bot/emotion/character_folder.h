// The one reader of a bots/ folder, for the bot choosing a character, the bot
// program looking one up by name and the simulator choosing a cast.
//
// A character file is a regular file named *.xml (a symbolic link to one is
// followed) whose root is a "character" element with a non-empty name.
// Nothing else is opened: a folder, a pipe or a device named x.xml would
// block or fail the reader, so it is passed over, as is a file that cannot be
// read or parsed.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tolvane::bot {

struct CharacterFolder {
    bool listed = false;  // false: the folder could not be listed, nothing below
    // Character name (as the character remembers it) -> its file; of two
    // files holding one name, the later in name order.
    std::map<std::string, std::filesystem::path> byName;
    // The *.xml files passed over, each with why: "bots/x.xml: cannot be
    // read: Permission denied", "... is not XML", "... holds no named character".
    std::vector<std::string> passedOver;
};

CharacterFolder readCharacterFolder(const std::filesystem::path& bots);

}  // namespace tolvane::bot
