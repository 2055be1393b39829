// Text that arrives from the network or from files, made safe to show. Names
// travel as raw bytes: valid UTF-8 is kept and any other byte is read as
// Latin-1, the same way wherever a name is shown, logged or stored.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

bool isValidUtf8(std::string_view bytes);
// Valid UTF-8 is kept as it is; anything else is read as Latin-1.
std::string displayText(std::string_view bytes);
// displayText with every control character (C0, DEL and C1) replaced by '?',
// so that a name cannot break a log line or drive a terminal.
std::string printableText(std::string_view bytes);

// Of `known`, the word nearest `word` in spelling (fewest letters inserted,
// removed or changed, case aside; the first of a tie), or nothing when even
// that one differs in more than a third of the letters (two for short words):
// the "did you mean" of a misspelt key.
std::optional<std::string_view> nearestWord(std::string_view word, const std::vector<std::string_view>& known);

}  // namespace tolvane
