// A study as a file: one `key = value` a line, the same file for `sim
// --study` on this machine and for scripts/tournament on a cluster. Besides
// who plays, the rules, the data, the games and the seed it may name a
// schedule over a pool of characters, `vary` lines that derive variants of
// the study in memory (every variant played on the same seeds), and a
// comparison to stop at once it is significant.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "study.h"

namespace tolvane::sim {

// One `vary` line: a setting and the values it takes in turn.
struct Vary {
    Setting::Kind kind = Setting::Kind::Rules;
    std::string target;
    std::vector<std::string> values;
};

struct StudyFile {
    std::filesystem::path path;
    StudyOptions options;  // paths already taken from the file's folder
    std::uint64_t games = 0;
    std::uint64_t seed = 0;
    std::uint64_t maxSteps = kDefaultMaxSteps;
    std::vector<Vary> vary;
    // Names for a sequential stop: two characters (compared in the games
    // they play together), or one character compared between two variants.
    std::vector<std::string> untilSignificant;
    double alpha = 0.05;   // chance of a difference found where there is none
    double beta = 0.1;     // chance of missing a difference of `effect`
    double effect = 0.05;  // the first wins 0.5 + effect of the decisive games
};

// Reads a study file; throws StudyError naming the file and line of what is
// wrong. Keys only the cluster reads (shards, cpus_per_task) are accepted
// and left alone.
StudyFile readStudyFile(const std::filesystem::path& path);

// One variant of a study: its settings and a label that names them
// ("Ilse.extraversion=0.9"); the study itself, unlabelled, when nothing
// varies. Several `vary` lines give every combination, the first line's
// values changing slowest.
struct Variant {
    std::string label;
    std::vector<Setting> settings;
};
std::vector<Variant> studyVariants(const StudyFile& file);

// The study options of one variant.
StudyOptions variantOptions(const StudyFile& file, const Variant& variant);

// Reads "drawn", "round_robin" or "gauntlet NAME" into the options; false
// when the text is none of them.
bool parseSchedule(const std::string& text, StudyOptions& options);

// "trait", "emotion", "rules".
std::string_view settingKindName(Setting::Kind kind);

}  // namespace tolvane::sim
