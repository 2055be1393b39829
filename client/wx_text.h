// Conversions between the client's UTF-8 texts and wxWidgets strings.
#pragma once

#include <wx/string.h>

#include <string>

namespace tolvane::client {

inline wxString ui(const std::string& utf8) { return wxString::FromUTF8(utf8.data(), utf8.size()); }
inline std::string utf8(const wxString& text) { return text.utf8_string(); }

}  // namespace tolvane::client
