// The "How to play" page without a toolkit: the rules of the game written
// out with the numbers of the server the client is connected to, from the
// rules it sent (MsgRules). The help dialog shows these sections as they are.
#pragma once

#include <string>
#include <vector>

#include "rules.h"

namespace tolvane::client {

struct HelpSection {
    std::string title;
    std::vector<std::string> paragraphs;
    bool operator==(const HelpSection&) const = default;
};

// The rules in effect. With `rulesKnown` false (no server has sent its rules
// yet) the page tells the aim and that the numbers come with a server.
std::vector<HelpSection> howToPlay(const Rules& rules, bool rulesKnown);

// The sections as plain text: each title on its own line, then its
// paragraphs, a blank line between sections.
std::string helpText(const std::vector<HelpSection>& sections);

}  // namespace tolvane::client
