#include "signature.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "affect_trace_format.h"
#include "results.h"
#include "study.h"

namespace tolvane::sim {

namespace fs = std::filesystem;

void Fnv1a64::add(const void* data, std::size_t count) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < count; ++i) {
        hash_ ^= bytes[i];
        hash_ *= 0x100000001b3ull;
    }
}

std::string hex64(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

namespace {

// A folder of its own for the traces, removed when the signature is done.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "tolvane-signature.XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw StudyError("cannot create a temporary folder for the traces");
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

}  // namespace

Signature behaviourSignature(const SignatureOptions& options) {
    Signature signature;
    Fnv1a64 whole;
    ScratchFolder traces;
    for (int bots : options.tables) {
        StudyOptions studyOptions;
        studyOptions.data = options.data;
        studyOptions.bots = bots;
        Study study = loadStudy(studyOptions);
        study.seed = options.seed;
        study.traces = traces.path();
        Fnv1a64 part;
        // Rows reach the sink in game order, whatever the number of jobs;
        // each game's trace is complete once its row is handed on.
        const auto sink = [&](const GameRow& row) {
            const std::string line = csvRow(row);
            part.add(line);
            whole.add(line);
            const fs::path file = traceFile(traces.path(), row.game);
            // The JSON Lines the trace stands for, so the digest is that of
            // what the games felt, whatever the file's encoding.
            std::ifstream in(file, std::ios::binary);
            std::ostringstream json;
            std::string error;
            if (!bot::exportTraceJson(in, json, error)) throw StudyError(file.string() + ": " + error);
            const std::string trace = std::move(json).str();
            part.add(trace);
            whole.add(trace);
            std::error_code ignored;
            fs::remove(file, ignored);
        };
        runStudy(study, options.gamesPerTable, Shard{}, options.jobs, sink);
        signature.parts.push_back({bots, options.gamesPerTable, part.value()});
    }
    signature.digest = whole.value();
    return signature;
}

}  // namespace tolvane::sim
