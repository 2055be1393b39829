// A strict check that text is a well-formed XML 1.0 document, by expat (a
// non-validating parser that refuses what XML cannot hold, such as most
// control characters, even written as character references). tinyxml2, which
// the bot reads its files with, accepts more than XML allows.
#pragma once

#include <expat.h>

#include <string_view>

namespace tolvane::testing {

inline bool wellFormedXml(std::string_view text) {
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (parser == nullptr) return false;
    const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}

}  // namespace tolvane::testing
