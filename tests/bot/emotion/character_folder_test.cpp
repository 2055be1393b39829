// The one reader of a bots/ folder: which entries count as character files
// and which are passed over without being opened.
#include "character_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>

#include "test_support.h"

namespace tolvane::bot {
namespace {

namespace fs = std::filesystem;

// A self-closing character element with a name is all a character file needs here.
std::string characterXml(const std::string& name) { return "<character name=\"" + name + "\"/>\n"; }

// Each case starts from a fresh bots folder holding Ada in a.xml and an empty outside folder, then
// adds its own entries. It expects byName to hold exactly Ada plus the case's more map.
TEST(CharacterFolder, ReadsRegularXmlFilesAndPassesOverEverythingElse) {
    struct Case {
        const char* what;
        // Adds entries to the folder `bots` (beside it: the folder `outside`).
        std::function<void(const fs::path& bots, const fs::path& outside)> make;
        // Name -> file name, besides Ada in a.xml, which every folder holds.
        std::map<std::string, std::string> more;
        bool needsPermissions = false;  // root reads a file whatever its mode
    };
    // Writes with plain fopen; a file that cannot be opened fails the case at once.
    const auto write = [](const fs::path& path, const std::string& text) {
        std::FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr) << path;
        std::fputs(text.c_str(), f);
        std::fclose(f);
    };
    const Case cases[] = {
        {"regular files; of two holding one name the later in name order",
         [&](const fs::path& bots, const fs::path&) {
             write(bots / "b.xml", characterXml("Bo"));
             // Ada in c.xml replaces Ada in a.xml, since c.xml comes later in name order.
             write(bots / "c.xml", characterXml("Ada"));
         },
         {{"Ada", "c.xml"}, {"Bo", "b.xml"}}},
        {"a file not named *.xml",
         [&](const fs::path& bots, const fs::path&) { write(bots / "cy.txt", characterXml("Cy")); },
         {}},
        {"*.xml that is not XML, or whose root is no named character",
         [&](const fs::path& bots, const fs::path&) {
             write(bots / "broken.xml", "<character name=\"Cy\"");
             write(bots / "other.xml", "<player name=\"Cy\"/>");
             write(bots / "nameless.xml", "<character/>");
         },
         {}},
        {"a folder named *.xml",
         [&](const fs::path& bots, const fs::path&) {
             fs::create_directory(bots / "dir.xml");
             write(bots / "dir.xml" / "d.xml", characterXml("Di"));
         },
         {}},
        // Opening a pipe without a writer blocks: a reader that opened it would hang here.
        {"a pipe named *.xml",
         [&](const fs::path& bots, const fs::path&) { ASSERT_EQ(::mkfifo((bots / "fifo.xml").c_str(), 0600), 0); },
         {}},
        {"a link to a regular file is followed",
         [&](const fs::path& bots, const fs::path& outside) {
             write(outside / "zed.txt", characterXml("Zed"));
             // The link's name, not its target's, ends in .xml, and byName records the link's path
             // inside bots.
             fs::create_symlink(outside / "zed.txt", bots / "link.xml");
         },
         {{"Zed", "link.xml"}}},
        {"a link that leads nowhere, and one to a folder",
         [&](const fs::path& bots, const fs::path& outside) {
             // A dangling link and a link to a folder are both passed over.
             fs::create_symlink(outside / "missing.xml", bots / "dangling.xml");
             fs::create_symlink(outside, bots / "folder.xml");
         },
         {}},
        {"a file nobody may read",
         [&](const fs::path& bots, const fs::path&) {
             write(bots / "locked.xml", characterXml("Lu"));
             // Mode none leaves the file unreadable to anyone but root, which is why the case is
             // skipped under root.
             fs::permissions(bots / "locked.xml", fs::perms::none);
         },
         {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsPermissions && ::geteuid() == 0) {
            std::printf("left out as root (root reads any file): %s\n", c.what);
            continue;
        }
        testing::TempDir dir;
        const fs::path bots = dir.path() / "bots";
        const fs::path outside = dir.path() / "outside";
        fs::create_directory(bots);
        fs::create_directory(outside);
        write(bots / "a.xml", characterXml("Ada"));
        c.make(bots, outside);

        const CharacterFolder folder = readCharacterFolder(bots);
        EXPECT_TRUE(folder.listed);
        std::map<std::string, std::string> expected = {{"Ada", "a.xml"}};
        // Entries of more override the default, for example c.xml for Ada in the first case.
        for (const auto& [name, file] : c.more) expected[name] = file;
        std::map<std::string, std::string> found;
        for (const auto& [name, path] : folder.byName) {
            // Every path found must lie directly in bots, even for the followed link.
            EXPECT_EQ(path.parent_path(), bots) << "a file of the folder, named as listed there";
            found[name] = path.filename().string();
        }
        EXPECT_EQ(found, expected);
    }
}

TEST(CharacterFolder, AFolderThatCannotBeListed) {
    testing::TempDir dir;
    dir.write("bots", "a file, not a folder");
    // A missing path and a regular file named bots are both reported as not listed, with nothing
    // found.
    for (const fs::path& path : {dir.path() / "missing", dir.path() / "bots"}) {
        const CharacterFolder folder = readCharacterFolder(path);
        EXPECT_FALSE(folder.listed) << path;
        EXPECT_TRUE(folder.byName.empty());
    }
}

}  // namespace
}  // namespace tolvane::bot
