/*
 * Checks raw name bytes, makes them safe to show, and finds the known word nearest a misspelt one.
 * displayText asks isValidUtf8 whether bytes may pass through unchanged, and otherwise re-encodes
 * every byte as a Latin-1 character. printableText keeps printable ASCII as it is, runs anything
 * else through displayText, and then replaces C0, DEL and C1 controls by '?'. nearestWord scores
 * each candidate with a case-blind edit distance kept in one reused row, and keeps the best only
 * when it is close enough.
 */
#include "text.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace tolvane {

bool isValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<std::uint8_t>(bytes[i]);
        // follow is the number of continuation bytes the lead byte announces (1 to 3); code starts
        // from the payload bits of the lead.
        int follow = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            follow = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            follow = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            follow = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        // The whole sequence must fit. For example, a lead needing 3 continuation bytes with only
        // 3 bytes left from i gives i + 3 == size, and the check rejects it.
        if (i + static_cast<std::size_t>(follow) >= bytes.size()) return false;
        for (int k = 1; k <= follow; ++k) {
            const auto d = static_cast<std::uint8_t>(bytes[i + static_cast<std::size_t>(k)]);
            if ((d & 0xC0) != 0x80) return false;
            // Each continuation byte must be 10xxxxxx and adds six more bits to the code point.
            code = (code << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
        static constexpr std::uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        // For example, C0 80 decodes to 0, which is below kMinimum[1] = 0x80, so it is rejected as
        // an overlong form.
        if (code < kMinimum[follow] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += static_cast<std::size_t>(follow) + 1;
    }
    return true;
}

std::string displayText(std::string_view bytes) {
    if (isValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    // Every byte of 0x80 or more turns into two bytes, so twice the input size is the most the
    // output can need.
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        const auto c = static_cast<std::uint8_t>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else {
            // A byte from 0x80 to 0xFF is written as the two-byte UTF-8 form of that code point.
            // 0xE9 gives C3 A9, because 0xE9 >> 6 is 3 and 0xE9 & 0x3F is 0x29.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string printableText(std::string_view bytes) {
    // Printable ASCII, what names almost always are, shows as it is.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
        return std::string(bytes);
    // text is valid UTF-8 here, so a byte below 0x80 is always a whole character, and the tests
    // below never cut a multibyte character apart.
    const std::string text = displayText(bytes);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            out.push_back('?');
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<std::uint8_t>(text[i + 1]) < 0xA0) {
            out.push_back('?');  // U+0080..U+009F, the C1 controls
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

namespace {

// Levenshtein distance with one row. row[j] holds the distance from a's first i letters to b's
// first j letters, and diagonal keeps the previous row's value at j - 1.
std::size_t editDistance(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            // The three choices are deleting from a, inserting into a, and keeping or substituting
            // a letter, with letters compared in lower case.
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

std::optional<std::string_view> nearestWord(std::string_view word, const std::vector<std::string_view>& known) {
    std::optional<std::string_view> best;
    std::size_t bestDistance = 0;
    for (std::string_view candidate : known) {
        const std::size_t d = editDistance(word, candidate);
        // The strict < keeps the earliest candidate when two are equally near.
        if (!best || d < bestDistance) {
            best = candidate;
            bestDistance = d;
        }
    }
    // The allowance is a third of the word's length, but never less than 2. A 4-letter word may be
    // 2 edits away and a 12-letter word 4; anything further gives no suggestion.
    if (!best || bestDistance > std::max<std::size_t>(2, word.size() / 3)) return std::nullopt;
    return best;
}

}  // namespace tolvane
