// `sim --study FILE`: plays a study file (every variant on the same seeds),
// writes the rows of each variant, and prints the summary, rating,
// head-to-head and variant tables, a sequential stop's verdict and the
// provenance; the same also as JSON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tolvane::sim {

struct StudyCommand {
    std::string file;
    unsigned jobs = 1;
    std::string out;                            // CSV; with variants one file each, NAME.vK.csv
    std::string json;                           // the summary as JSON
    std::vector<std::string> untilSignificant;  // overrides the file's
    std::string version;
    std::string commit;
};

// The exit status: 0, 1 for a study or file that cannot be used, 3 when
// some game stalled.
int runStudyCommand(const StudyCommand& command);

}  // namespace tolvane::sim
