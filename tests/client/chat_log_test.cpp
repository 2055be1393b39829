/*
 * Checks how ChatLog folds repeated chat lines and how it caps its stored entries. Each test feeds
 * lines through add and reads back text and entries.
 */
#include "chat_log.h"

#include <gtest/gtest.h>

#include <vector>

#include "text_format.h"

namespace tolvane::testing {

using namespace tolvane::client;
namespace {

// A line folds only into the newest entry of the same seat with the same text. Folding moves that
// entry to the end, raises the count shown as (xN), takes the newest name, and makes add return
// true.
TEST(ChatLogTest, RepeatsOfOneSenderFoldIntoTheirLatestLine) {
    struct Case {
        const char* what;
        std::vector<ChatSaid> said;
        const char* text;
        std::vector<bool> folded;  // what each add returned
    };
    const ChatSaid bobHello{1, "Bob", "Hello"};
    const ChatSaid cydHi{2, "Cyd", "Hi"};
    const Case cases[] = {
        {"one line", {bobHello}, "Bob: Hello\n", {false}},
        {"said three times", {bobHello, bobHello, bobHello}, "Bob: Hello (x3)\n", {false, true, true}},
        // The counted line moves below what others said in between.
        {"others between", {bobHello, cydHi, bobHello}, "Cyd: Hi\nBob: Hello (x2)\n", {false, false, true}},
        {"another line of the sender between",
         {bobHello, {1, "Bob", "Bye"}, bobHello},
         "Bob: Hello\nBob: Bye\nBob: Hello\n",
         {false, false, false}},
        {"same text, another sender", {bobHello, {2, "Cyd", "Hello"}}, "Bob: Hello\nCyd: Hello\n", {false, false}},
        // Seats, not names, tell senders apart; the newest name is shown.
        {"renamed seat", {bobHello, {1, "Bobby", "Hello"}}, "Bobby: Hello (x2)\n", {false, true}},
        {"same name, another seat", {bobHello, {3, "Bob", "Hello"}}, "Bob: Hello\nBob: Hello\n", {false, false}},
        {"empty text", {{2, "Cyd", ""}, {2, "Cyd", ""}}, "Cyd:  (x2)\n", {false, true}},
    };
    for (const Case& c : cases) {
        ChatLog log;
        std::vector<bool> folded;
        for (const ChatSaid& s : c.said) folded.push_back(log.add(s));
        EXPECT_EQ(log.text(), c.text) << c.what;
        EXPECT_EQ(folded, c.folded) << c.what;
    }
}

TEST(ChatLogTest, KeepsTheNewestEntriesOnly) {
    ChatLog log;
    const int total = static_cast<int>(ChatLog::kMaxEntries) + 5;
    // Seats alternate between 0 and 1 and every text differs, so nothing folds and each add makes
    // a new entry.
    for (int i = 0; i < total; ++i) log.add({i % 2, "P", format("line %d", i)});
    ASSERT_EQ(log.entries().size(), ChatLog::kMaxEntries);
    EXPECT_EQ(log.entries().front().said.text, "line 5");
    EXPECT_EQ(log.entries().back().said.text, format("line %d", total - 1));
    // A repeat of the newest line of its sender folds, and adds no entry.
    EXPECT_TRUE(log.add({(total - 1) % 2, "P", format("line %d", total - 1)}));
    EXPECT_EQ(log.entries().size(), ChatLog::kMaxEntries);
    EXPECT_EQ(log.entries().back().count, 2);
}

}  // namespace
}  // namespace tolvane::testing
