// One hosts.cfg and one chat.xml as the bot and the client each read them.
// Chat lines travel as numbers, so a line the bot picks must be the line the
// client shows under that number.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "chat.h"
#include "hosts.h"
#include "startup_files.h"
#include "test_support.h"

namespace tolvane::testing {
namespace {

using BotHost = bot::HostEntry;
using ClientHost = client::HostEntry;

TEST(SharedHostsFile, BotAndClientEachMakeTheirOwnEntries) {
    struct Case {
        const char* text;
        std::vector<BotHost> bot;
        std::vector<ClientHost> client;
    };
    const Case cases[] = {
        {"", {}, {}},
        // The bot carries a port over to a bare address; the client has no port for it.
        {"10.0.0.1:7000\n10.0.0.2\n", {{"10.0.0.1", 7000, true}, {"10.0.0.2", 7000, true}}, {{"10.0.0.1", "7000"}}},
        // Names and service names: the client resolves them, the bot never does.
        {"localhost:tolvane 127.0.0.1:9000:1",
         {{"localhost", 8080, false}, {"127.0.0.1", 9000, true}},
         {{"localhost", "tolvane"}, {"127.0.0.1", "9000:1"}}},
        // A port 0 or without digits keeps the bot's port; the client takes it as written.
        {"10.0.0.1:0\t10.0.0.2:abc\r\n",
         {{"10.0.0.1", 8080, true}, {"10.0.0.2", 8080, true}},
         {{"10.0.0.1", "0"}, {"10.0.0.2", "abc"}}},
        // An empty host or port: the bot still tries the word, the client skips it.
        {":80 host:", {{"", 80, false}, {"host", 80, false}}, {}},
        // 35 characters are the client's longest word; the bot has no such limit.
        {"127.0.0.1:0000000000000000000009001 127.0.0.1:00000000000000000000009002",
         {{"127.0.0.1", 9001, true}, {"127.0.0.1", 9002, true}},
         {{"127.0.0.1", "0000000000000000000009001"}}},
    };
    for (const Case& c : cases) {
        std::istringstream forBot(c.text);
        EXPECT_EQ(bot::parseHosts(forBot), c.bot) << c.text;
        std::istringstream forClient(c.text);
        EXPECT_EQ(client::readHostEntries(forClient), c.client) << c.text;
    }
}

// Line numbers in the comments; the nested and the misplaced "chatChoice"
// elements would shift them, or be chosen, if they counted.
constexpr const char* kChatXml = R"(<?xml version="1.0"?>
<!-- chat lines for the numbering test -->
<chat>
  <chatChoice emotion="Joy" intensity="0.2">Nice.</chatChoice>                    <!-- 0 -->
  <!-- a comment between lines -->
  <chatChoice emotion="Joy" intensity="0.9"/>                                     <!-- 1: no text -->
  <note>not a line <chatChoice emotion="Joy" intensity="0.5">nested in a note</chatChoice></note>
  <chatChoice intensity="0.5">Nobody feels this.</chatChoice>                     <!-- 2: no emotion -->
  <chatChoice emotion="Anger">Grr.</chatChoice>                                   <!-- 3: intensity 0.5 from line 2 -->
  <chatChoice emotion="Furious" intensity="0.1">Unknown feeling.</chatChoice>     <!-- 4 -->
  <chatChoice emotion="Pity" intensity="0.3">Poor you.<chatChoice emotion="Pity" intensity="0.8">nested in a line</chatChoice></chatChoice> <!-- 5 -->
  <chatChoice emotion="Anger" intensity="0.95">Enough!</chatChoice>               <!-- 6 -->
</chat>
<more><chatChoice emotion="Hope" intensity="0.5">after the first element</chatChoice></more>
)";

TEST(SharedChatFile, TheLineTheBotPicksIsTheLineTheClientShows) {
    TempDir dir("sharedchat");
    dir.write("chat.xml", kChatXml);
    bot::ChatTable table;
    ASSERT_TRUE(table.loadChat(dir.path() / "chat.xml"));
    const std::vector<std::string> shown = client::loadChatLines(dir.path() / "chat.xml");
    ASSERT_EQ(shown.size(), 7u);

    struct Case {
        int type;
        float intensity;
        std::optional<std::string> text;  // what the client shows for the bot's line; nothing when the bot is silent
    };
    const Case cases[] = {
        {bot::Joy, 0.1f, "Nice."},
        {bot::Joy, 0.5f, "Nice."},  // 0.2 is nearer than 0.9; the note's line at 0.5 does not count
        {bot::Joy, 0.8f, ""},
        {bot::Anger, 0.7f, "Grr."},  // at 0.5, carried over from line 2, not 0
        {bot::Anger, 1.0f, "Enough!"},
        {bot::Pity, 0.8f, "Poor you."},
        {bot::Hope, 0.5f, std::nullopt},
        {bot::Shame, 0.1f, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto number = table.choose(c.type, c.intensity);
        ASSERT_EQ(number.has_value(), c.text.has_value()) << bot::emotionTypeName(c.type) << " " << c.intensity;
        if (!number) continue;
        ASSERT_LT(*number, shown.size());
        EXPECT_EQ(shown[*number], *c.text) << bot::emotionTypeName(c.type) << " " << c.intensity;
    }

    // Whatever the emotion, the bot picks only lines with a known emotion, and
    // the client shows each under the same number.
    const std::map<std::uint8_t, std::string> pickable = {
        {0, "Nice."}, {1, ""}, {3, "Grr."}, {5, "Poor you."}, {6, "Enough!"}};
    for (int type = 0; type < bot::kEmotionTypeCount; ++type) {
        for (int step = 0; step <= 20; ++step) {
            const auto number = table.choose(type, static_cast<float>(step) / 20.0f);
            if (!number) continue;
            ASSERT_TRUE(pickable.contains(*number)) << int{*number};
            EXPECT_EQ(shown[*number], pickable.at(*number)) << int{*number};
        }
    }
}

}  // namespace
}  // namespace tolvane::testing
