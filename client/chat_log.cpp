/*
 * Keeps what the players said in a deque of at most kMaxEntries entries, oldest first. add() folds
 * a repeat of a sender's latest text into that entry's count and moves it to the end; any other
 * line is appended and the oldest are dropped. text() and lineOf() render the entries as lines.
 */
#include "chat_log.h"

#include <algorithm>

#include "text_format.h"

namespace tolvane::client {

bool ChatLog::add(const ChatSaid& said) {
    // The search runs from the newest entry backwards, so only the sender's latest entry is
    // compared, however many lines by others came after it.
    const auto latest =
        std::find_if(entries_.rbegin(), entries_.rend(), [&](const Entry& e) { return e.said.sender == said.sender; });
    if (latest != entries_.rend() && latest->said.text == said.text) {
        Entry folded = *latest;
        ++folded.count;
        // The name the sender has now: a seat may have been renamed.
        folded.said.name = said.name;
        // std::next(latest).base() is the forward iterator to the same element the reverse
        // iterator points at.
        entries_.erase(std::next(latest).base());
        // A fold removes one entry and adds one, so the size stays the same and no trimming is
        // needed.
        entries_.push_back(std::move(folded));
        return true;
    }
    entries_.push_back({said, 1});
    while (entries_.size() > kMaxEntries) entries_.pop_front();
    return false;
}

std::string ChatLog::lineOf(const Entry& e) {
    std::string line = e.said.name + ": " + e.said.text;
    // A count of 3 gives "Bob: Hello (x3)"; a count of 1 adds nothing.
    if (e.count > 1) line += format(" (x%d)", e.count);
    return line + "\n";
}

std::string ChatLog::text() const {
    std::string out;
    for (const Entry& e : entries_) out += lineOf(e);
    return out;
}

}  // namespace tolvane::client
