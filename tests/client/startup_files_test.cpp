/*
 * Checks the chat lines read at start-up. loadChatLines gives the text of each chatChoice in the
 * file's first element, in order, and an empty list for a missing or unreadable file.
 * readChatLines also gives a one-line warning that says why the chat has nothing to send.
 */
#include "startup_files.h"

#include <gtest/gtest.h>

#include <sstream>

#include "test_support.h"

namespace tolvane::testing {

using namespace tolvane::client;
namespace {

TEST(ChatLinesTest, ReadsChatChoicesOfTheFirstElementInOrder) {
    TempDir dir("chatlines");
    dir.write("chat.xml",
              "<?xml version=\"1.0\"?>\n<chat>\n"
              "  <chatChoice emotion=\"Joy\" intensity=\"0.5\">Splendid!</chatChoice>\n"
              "  <note>not a line</note>\n"
              "  <chatChoice emotion=\"Anger\" intensity=\"0.9\"/>\n"
              "  <chatChoice emotion=\"Pity\" intensity=\"0.2\">Bad luck, friend.</chatChoice>\n"
              "</chat>\n<other><chatChoice>ignored</chatChoice></other>\n");
    // The self-closing Anger choice still takes a place, as an empty text; the note and the choice
    // in the later element are left out.
    EXPECT_EQ(loadChatLines(dir.path() / "chat.xml"), (std::vector<std::string>{"Splendid!", "", "Bad luck, friend."}));

    EXPECT_TRUE(loadChatLines(dir.path() / "missing.xml").empty());
    dir.write("broken.xml", "<chat><chatChoice>open");
    EXPECT_TRUE(loadChatLines(dir.path() / "broken.xml").empty());
}

TEST(ChatLinesTest, AFileWithoutLinesSaysWhy) {
    TempDir dir("chatlines");
    dir.write("chat.xml", "<chat><chatChoice>Hello</chatChoice></chat>\n");
    dir.write("empty.xml", "<chat><note/></chat>\n");
    dir.write("broken.xml", "<chat><chatChoice>open");
    struct Case {
        const char* file;
        std::size_t lines;
        const char* warning;
    };
    // The warning names the file by its name alone and ends in a newline, and a good file gives
    // none.
    const Case cases[] = {
        {"chat.xml", 1, ""},
        {"missing.xml", 0, "No missing.xml was found: the chat has no lines to send\n"},
        {"broken.xml", 0, "broken.xml could not be read as XML: the chat has no lines to send\n"},
        {"empty.xml", 0, "empty.xml holds no chat lines: the chat has none to send\n"},
    };
    for (const Case& c : cases) {
        const ChatLines chat = readChatLines(dir.path() / c.file);
        EXPECT_EQ(chat.lines.size(), c.lines) << c.file;
        EXPECT_EQ(chat.warning, c.warning);
    }
}

}  // namespace
}  // namespace tolvane::testing
