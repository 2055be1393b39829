// Plain log lines for operators: one event per line, each opened by a local
// timestamp, written whole and flushed at once so a service log or a file
// that is followed shows it straight away. No escape sequences ever.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace tolvane {

// "2025-03-01T14:05:09.042+0100": local time with milliseconds and the offset from UTC.
std::string logTimestamp();

class LogLines {
public:
    using Stamp = std::function<std::string()>;

    // `out` is not owned and must outlive the log; nullptr writes nothing.
    explicit LogLines(std::FILE* out, Stamp stamp = logTimestamp) : out_(out), stamp_(std::move(stamp)) {}

    // Writes "<timestamp> <text>" and a newline. `text` is one line: callers
    // pass names and other outside text through printableText first.
    void line(std::string_view text);
    bool enabled() const { return out_ != nullptr; }

private:
    std::FILE* out_;
    Stamp stamp_;
};

}  // namespace tolvane
