// What made an output: the program's version and commit, and a digest of
// every file a study read (the study file, the rules, the engine's data and
// each character), so that a table can be traced to what made it and a rerun
// checked against it.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "study.h"

namespace tolvane::sim {

struct Provenance {
    std::string version;
    std::string commit;
    struct File {
        std::string role;  // "study", "rules", "data", "character"
        std::string path;
        std::string digest;  // FNV-1a 64 of its bytes, hex; "unreadable" when it cannot be read
    };
    std::vector<File> files;
    // The digest of the rules in effect (the file's and any study settings),
    // as config.cfg lines.
    std::string rulesInEffect;

    // Lines starting with "# ", each ending with a line end.
    std::string text() const;
    nlohmann::json json() const;
};

// The provenance of a study read from `options` (and from `studyFile` when
// one was given).
Provenance studyProvenance(const std::string& version, const std::string& commit, const StudyOptions& options,
                           const Study& study, const std::filesystem::path& studyFile = {});

// The digest of a file's bytes as sixteen hex digits; "unreadable" when it
// cannot be read.
std::string fileDigest(const std::filesystem::path& path);

}  // namespace tolvane::sim
