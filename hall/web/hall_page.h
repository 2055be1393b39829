// The hall's web page: a fixed HTML document and its script. The script
// fetches /hall.json every two seconds and redraws the tables, their
// standings, the recent games and the players' records in place, so the page
// follows the hall without a reload. Every name reaches the page as text
// (textContent), never as markup.
#pragma once

#include <string_view>

namespace tolvane::hall {

std::string_view hallPageHtml();    // served at /
std::string_view hallPageScript();  // served at /hall.js

}  // namespace tolvane::hall
