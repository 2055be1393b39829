// Reading a study file, and the variants its `vary` lines derive.
#include "study_file.h"

#include <charconv>
#include <fstream>
#include <regex>

namespace tolvane::sim {

namespace fs = std::filesystem;

namespace {

// Strips blanks, tabs and carriage returns from both ends; a line of only these gives an empty
// string.
std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Always returns at least one part, each trimmed: "a,,b" gives "a", "" and "b", and an empty text
// gives one empty part.
std::vector<std::string> split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const auto at = text.find(by, from);
        parts.push_back(trim(text.substr(from, at == std::string::npos ? std::string::npos : at - from)));
        if (at == std::string::npos) return parts;
        from = at + 1;
    }
}

// Splits at runs of blanks and tabs, so no part is empty.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while ((at = text.find_first_not_of(" \t", at)) != std::string::npos) {
        const auto end = text.find_first_of(" \t", at);
        out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
    }
    return out;
}

// The whole text must parse, so "12x" fails. from_chars also rejects a leading '+', and for an
// unsigned type a '-'.
template <typename T>
bool number(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

}  // namespace

// The return after the switch covers values outside the enum.
std::string_view settingKindName(Setting::Kind kind) {
    switch (kind) {
        case Setting::Kind::Trait:
            return "trait";
        case Setting::Kind::Emotion:
            return "emotion";
        case Setting::Kind::Rules:
            return "rules";
    }
    return "rules";
}

// On unknown text, options are left untouched and false is returned; a gauntlet needs exactly one
// challenger name after the word.
bool parseSchedule(const std::string& text, StudyOptions& options) {
    const auto w = words(text);
    if (w.size() == 1 && w[0] == "drawn") {
        options.schedule = Schedule::Drawn;
    } else if (w.size() == 1 && w[0] == "round_robin") {
        options.schedule = Schedule::RoundRobin;
    } else if (w.size() == 2 && w[0] == "gauntlet") {
        options.schedule = Schedule::Gauntlet;
        options.challenger = w[1];
    } else {
        return false;
    }
    return true;
}

StudyFile readStudyFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw StudyError(path.string() + ": cannot be read");
    StudyFile file;
    file.path = path;
    // Relative data and config paths are taken from the study file's folder, or from "." when the
    // path has none.
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    const auto fromFolder = [&](const std::string& value) {
        const fs::path p(value);
        return p.is_absolute() ? p : folder / p;
    };
    bool gamesGiven = false, seedGiven = false, charactersGiven = false, botsGiven = false;
    std::string scheduleText;
    // Keys are lowercase letters and underscores. The value runs from its first to its last
    // non-blank character and cannot be empty, so "games =" is reported as not key = value.
    const std::regex keyValue(R"(^\s*([a-z_]+)\s*=\s*(.*\S)\s*$)");
    std::string line;
    // A scalar key given twice keeps its last value, while each vary line adds another vary.
    for (int number_ = 1; std::getline(in, line); ++number_) {
        // A '#' anywhere starts a comment, so no value can contain one.
        const auto comment = line.find('#');
        if (comment != std::string::npos) line.erase(comment);
        if (trim(line).empty()) continue;
        const std::string where = path.string() + ":" + std::to_string(number_) + ": ";
        std::smatch m;
        if (!std::regex_match(line, m, keyValue)) throw StudyError(where + "not key = value: " + trim(line));
        const std::string key = m[1];
        const std::string value = m[2];
        const auto whole = [&](std::uint64_t& out, bool positive) {
            if (!number(value, out) || (positive && out == 0))
                throw StudyError(where + key + " must be a whole number" + (positive ? " from 1" : "") + ", not " +
                                 value);
        };
        // The bounds are strict, and a NaN fails !(out > 0). With high 0.5, std::to_string gives
        // "0.500000", which substr(0, 3) cuts to "0.5".
        const auto fraction = [&](double& out, double high) {
            if (!number(value, out) || !(out > 0) || !(out < high))
                throw StudyError(where + key + " must be a number between 0 and " + std::to_string(high).substr(0, 3) +
                                 ", not " + value);
        };
        if (key == "characters") {
            file.options.characters = split(value, ',');
            charactersGiven = true;
        } else if (key == "bots") {
            std::uint64_t bots = 0;
            whole(bots, true);
            // Any count above 1000 is clamped to 1000 instead of rejected.
            file.options.bots = static_cast<int>(std::min<std::uint64_t>(bots, 1000));
            botsGiven = true;
        } else if (key == "data") {
            file.options.data = fromFolder(value);
        } else if (key == "config") {
            file.options.config = fromFolder(value);
        } else if (key == "games") {
            whole(file.games, true);
            gamesGiven = true;
        } else if (key == "seed") {
            whole(file.seed, false);
            seedGiven = true;
        } else if (key == "max_steps") {
            whole(file.maxSteps, true);
        } else if (key == "seats") {
            std::uint64_t seats = 0;
            whole(seats, true);
            file.options.seats = static_cast<int>(std::min<std::uint64_t>(seats, 1000));
        } else if (key == "schedule") {
            // Remembered so that an explicit "schedule = drawn" can be told apart from the default
            // further down.
            scheduleText = value;
            if (!parseSchedule(value, file.options))
                throw StudyError(where + "schedule is drawn, round_robin or gauntlet NAME, not " + value);
        } else if (key == "vary") {
            const auto w = words(value);
            Vary vary;
            if (w.size() < 3)
                throw StudyError(where +
                                 "vary takes a kind, a name and values: vary = trait Ilse.extraversion -0.9,0,0.9");
            if (w[0] == "trait") {
                vary.kind = Setting::Kind::Trait;
            } else if (w[0] == "emotion") {
                vary.kind = Setting::Kind::Emotion;
            } else if (w[0] == "rules") {
                vary.kind = Setting::Kind::Rules;
            } else {
                throw StudyError(where + "vary takes trait, emotion or rules, not " + w[0]);
            }
            vary.target = w[1];
            // The values: the rest of the line, split at commas (a rules
            // value may hold blanks, as a cost's four numbers do).
            const auto rest = value.find(w[1], value.find(w[0]) + w[0].size()) + w[1].size();
            vary.values = split(value.substr(rest), ',');
            // A trailing or doubled comma leaves an empty part, which this rejects.
            for (const std::string& v : vary.values)
                if (v.empty()) throw StudyError(where + "vary has an empty value");
            file.vary.push_back(std::move(vary));
        } else if (key == "until_significant") {
            file.untilSignificant = split(value, ',');
            if (file.untilSignificant.size() < 1 || file.untilSignificant.size() > 2)
                throw StudyError(where +
                                 "until_significant names two characters, or one compared between two variants");
        } else if (key == "alpha") {
            fraction(file.alpha, 0.5);
        } else if (key == "beta") {
            fraction(file.beta, 0.5);
        } else if (key == "effect") {
            fraction(file.effect, 0.5);
        } else if (key == "shards" || key == "cpus_per_task" || key == "time" || key == "memory") {
            // How the cluster splits and schedules the run; one process plays
            // it whole.
        } else {
            throw StudyError(where + "unknown key " + key);
        }
    }
    if (!gamesGiven) throw StudyError(path.string() + ": games is required");
    if (!seedGiven) throw StudyError(path.string() + ": seed is required");
    if (charactersGiven && botsGiven) throw StudyError(path.string() + ": characters or bots, not both");
    // Seats without any schedule line mean a pool, so it becomes a round robin; a schedule line
    // naming drawn keeps it drawn.
    if (file.options.schedule == Schedule::Drawn && file.options.seats != 0 && scheduleText.empty())
        file.options.schedule = Schedule::RoundRobin;  // seats of a pool: every table in turn
    // The variant count is the product of every vary line's value count, so vary lines with 3 and
    // 2 values give 6 variants.
    const std::size_t variants = studyVariants(file).size();
    if (file.untilSignificant.size() == 1 && variants != 2)
        throw StudyError(path.string() +
                         ": until_significant with one character compares two variants; this study has " +
                         std::to_string(variants));
    if (file.untilSignificant.size() == 2 && variants != 1)
        throw StudyError(path.string() + ": until_significant with two characters needs a study without vary lines");
    return file;
}

// Builds the cross product, with earlier vary lines changing slowest: A=1,2 then B=x,y give "A=1,
// B=x", "A=1, B=y", "A=2, B=x", "A=2, B=y". With no vary lines there is one variant with an empty
// label and no settings.
std::vector<Variant> studyVariants(const StudyFile& file) {
    std::vector<Variant> out(1);
    for (const Vary& vary : file.vary) {
        std::vector<Variant> next;
        for (const Variant& v : out)
            for (const std::string& value : vary.values) {
                Variant more = v;
                more.label += (more.label.empty() ? "" : ", ") + vary.target + "=" + value;
                more.settings.push_back(Setting{vary.kind, vary.target, value});
                next.push_back(std::move(more));
            }
        out = std::move(next);
    }
    return out;
}

// The variant's settings go after the file's own options settings.
StudyOptions variantOptions(const StudyFile& file, const Variant& variant) {
    StudyOptions options = file.options;
    options.settings.insert(options.settings.end(), variant.settings.begin(), variant.settings.end());
    return options;
}

}  // namespace tolvane::sim
