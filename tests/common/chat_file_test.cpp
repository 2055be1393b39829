// chat.xml as lines: numbering, text, emotion and intensity as found, and the
// difference between a file with no lines and no usable file at all.
#include "chat_file.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace tolvane::testing {
namespace {

// parseChatText numbers only the direct chatChoice children of the first element, from 0. It
// decodes entities and CDATA and keeps an unknown emotion as written. An intensity such as "lots"
// or "inf" is left out.
TEST(ChatFile, NumbersTheChatChoicesOfTheFirstElementOnly) {
    const auto lines = parseChatText(R"(<?xml version="1.0"?>
<!-- before the first element -->
<chat>
  <chatChoice emotion="Joy" intensity="0.25">Splendid!</chatChoice>
  <!-- between lines -->
  <note>not a line <chatChoice emotion="Joy">nested elsewhere</chatChoice></note>
  <chatChoice emotion="Anger"/>
  <chatChoice intensity="0.5">Fair &amp; square<chatChoice>nested in a line</chatChoice></chatChoice>
  <chatChoice emotion="Furious" intensity="lots">Unknown feeling.</chatChoice>
  <chatChoice emotion="Pity" intensity="inf"><![CDATA[<poor you>]]></chatChoice>
</chat>
<other><chatChoice>in a later element</chatChoice></other>)");
    ASSERT_TRUE(lines.has_value());
    // A chatChoice nested inside a line adds neither a line nor its own text, so the third line is
    // just "Fair & square".
    const std::vector<ChatChoice> expected = {
        {0, "Splendid!", "Joy", 0.25f},           {1, "", "Anger", std::nullopt},
        {2, "Fair & square", std::nullopt, 0.5f}, {3, "Unknown feeling.", "Furious", std::nullopt},
        {4, "<poor you>", "Pity", std::nullopt},
    };
    EXPECT_EQ(*lines, expected);
}

TEST(ChatFile, NoUsableFileIsNothingAndAFileWithoutLinesIsEmpty) {
    struct Case {
        const char* xml;
        bool usable;
    };
    // No element at all, or broken XML, gives nothing. A well-formed first element without
    // chatChoice children gives an empty list.
    const Case cases[] = {
        {"<chat/>", true},
        {"<chat><line>x</line></chat>", true},
        {"", false},
        {"<!-- a comment and no element -->", false},
        {"<chat><chatChoice emotion=\"Joy\"", false},
        {"not xml at all", false},
    };
    for (const Case& c : cases) {
        const auto lines = parseChatText(c.xml);
        EXPECT_EQ(lines.has_value(), c.usable) << c.xml;
        if (lines) {
            EXPECT_TRUE(lines->empty()) << c.xml;
        }
    }

    TempDir dir("chatfile");
    dir.write("chat.xml", "<c><chatChoice emotion=\"Hope\" intensity=\"1\">Soon.</chatChoice></c>");
    // readChatFile reads a file on disk the same way, and a missing file gives nothing, just as a
    // broken one does.
    EXPECT_EQ(readChatFile(dir.path() / "chat.xml"), (std::vector<ChatChoice>{{0, "Soon.", "Hope", 1.0f}}));
    EXPECT_EQ(readChatFile(dir.path() / "missing.xml"), std::nullopt);
    dir.write("broken.xml", "<c><chatChoice>open");
    EXPECT_EQ(readChatFile(dir.path() / "broken.xml"), std::nullopt);
}

}  // namespace
}  // namespace tolvane::testing
