// Plain log lines for operators: one event per line, "kind: what", each
// opened by a local timestamp (or, for journald, by its priority), written
// whole and flushed at once so a service log or a file that is followed shows
// it straight away. No escape sequences ever.
#pragma once

#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace tolvane {

// How much a line matters, as syslog and journald number it.
enum class LogPriority { Error = 3, Warning = 4, Notice = 5, Info = 6 };

// True when `out` is the stream journald gave this process (the device and
// inode of JOURNAL_STREAM are those of `out`), as under a systemd service.
bool isJournalStream(std::FILE* out);

class LogLines {
public:
    using Stamp = std::function<std::string()>;

    // `out` is not owned and must outlive the log; nullptr writes nothing.
    // Each line is stamped with the local time, as in
    // "2025-03-01T14:05:09.042+0100", unless `stamp` is given.
    explicit LogLines(std::FILE* out, Stamp stamp = {}) : out_(out), stamp_(std::move(stamp)) {}

    // Writes "<timestamp> <text>" and a newline. `text` is one line: callers
    // pass names and other outside text through printableText first.
    void line(std::string_view text, LogPriority priority = LogPriority::Info);
    bool enabled() const { return out_ != nullptr; }
    // For journald: each line opens with its priority ("<4>") in place of the
    // timestamp, which the journal keeps itself.
    void useJournal(bool on) { journal_ = on; }

private:
    // The local time now; the date, the time of day to the second and the
    // zone are worked out only when the second changes.
    void appendNow(std::string& into);

    std::FILE* out_;
    Stamp stamp_;
    bool journal_ = false;
    std::time_t second_ = -1;
    std::string toSecond_;  // "2025-03-01T14:05:09"
    std::string zone_;      // "+0100"
};

}  // namespace tolvane
