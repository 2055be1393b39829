// Names and other text from the network or from files, made safe to print on
// a terminal or into a line of the decision log.
#pragma once

#include <string>
#include <string_view>

namespace tolvane::bot {

// Control characters (including line ends and escape) become '?'.
std::string printable(std::string_view text);

}  // namespace tolvane::bot
