// Runs a built program to its end in a folder, with its standard output and
// standard error kept apart, for tests of command lines and log lines.
#pragma once

#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace tolvane::testing {

struct RunResult {
    // The exit status, or nothing when the program was still running at the
    // deadline (it is then killed): a program must never sit idle.
    std::optional<int> status;
    std::string out;
    std::string err;
};

// `withoutDisplay` runs it with neither DISPLAY nor WAYLAND_DISPLAY set.
inline RunResult runToEnd(const std::filesystem::path& program, const std::vector<std::string>& args,
                          const TempDir& dir, std::chrono::milliseconds deadline = std::chrono::seconds(10),
                          bool withoutDisplay = false) {
    // The shell sends standard error to a file of its own, then becomes the program.
    const std::string unset = withoutDisplay ? "unset DISPLAY WAYLAND_DISPLAY; " : "";
    std::vector<std::string> shellArgs = {"-c", unset + "exec \"$0\" \"$@\" 2>run.err", program.string()};
    shellArgs.insert(shellArgs.end(), args.begin(), args.end());
    ChildProcess process("/bin/sh", dir.path(), "run", shellArgs);
    RunResult result;
    if (waitUntil([&] { return !process.running(); }, deadline)) {
        const std::optional<int> raw = process.stop(SIGKILL, std::chrono::seconds(1));
        if (raw && WIFEXITED(*raw)) result.status = WEXITSTATUS(*raw);
    }
    process.stop(SIGKILL, std::chrono::seconds(2));
    result.out = dir.read("run.out");
    result.err = dir.read("run.err");
    return result;
}

inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A log line: a local timestamp with milliseconds and offset, a space, then
// "kind: what", the kind in lower-case words.
inline bool isLogLine(const std::string& line) {
    static const std::regex stamped(
        R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d{4} [a-z]+( [a-z]+)*: [^\x00-\x1f\x7f]+)");
    return std::regex_match(line, stamped);
}

}  // namespace tolvane::testing
