// The chat pane without a toolkit: what the players said, apart from the
// events of the game. A player who says the same line again, as bots do,
// adds no new line: the earlier one moves to the bottom with a count ("x3").
#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace tolvane::client {

// One line a player said: the sender's seat and name, and the text.
struct ChatSaid {
    int sender = 0;
    std::string name;
    std::string text;
    bool operator==(const ChatSaid&) const = default;
};

class ChatLog {
public:
    // The pane keeps this many entries, the oldest going first.
    static constexpr std::size_t kMaxEntries = 200;

    struct Entry {
        ChatSaid said;
        int count = 1;
        bool operator==(const Entry&) const = default;
    };

    // Adds a line. When the sender's latest entry holds the same text, that
    // entry is counted up and moved to the end instead, whatever others said
    // in between; true then.
    bool add(const ChatSaid& said);
    const std::deque<Entry>& entries() const { return entries_; }
    // Every entry on a line of its own, oldest first: "Bob: Hello (x3)\n".
    std::string text() const;
    static std::string lineOf(const Entry& e);

private:
    std::deque<Entry> entries_;
};

}  // namespace tolvane::client
