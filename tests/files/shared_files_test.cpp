// One hosts.cfg and one chat.xml as the bot and the client each read them.
// Chat lines travel as numbers, so a line the bot picks must be the line the
// client shows under that number.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "chat.h"
#include "hosts.h"
#include "hosts_file.h"
#include "startup_files.h"
#include "test_support.h"

namespace tolvane::testing {
namespace {

// The bot makes its entries of the same servers the client reads, and
// refuses the same words.
TEST(SharedHostsFile, BotAndClientReadTheSameServers) {
    const std::string texts[] = {
        "",
        "10.0.0.1:7000\n10.0.0.2\n",
        "localhost:9000 127.0.0.1:9000:1 game.example.org",
        "10.0.0.1:0\t10.0.0.2:abc\r\n:80 host: 127.0.0.1:99999 127.0.0.1",
        "127.0.0.1:0000000000000000000009001 " + std::string(200, 'h') + ":9002",
    };
    for (const std::string& text : texts) {
        std::istringstream forBot(text);
        const bot::BotHosts bot = bot::parseHostsFile(forBot);
        std::istringstream shared(text);
        const HostsList list = parseHostsList(shared);
        ASSERT_EQ(bot.entries.size(), list.servers.size()) << text;
        for (std::size_t i = 0; i < bot.entries.size(); ++i) {
            const bot::HostEntry& e = bot.entries[i];
            EXPECT_EQ((ServerAddress{e.address, e.port, e.origin}), list.servers[i]) << text;
            EXPECT_EQ(e.numeric, bot::isDottedIpv4(e.address)) << text;
        }
        EXPECT_EQ(bot.problems, list.problems) << text;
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
