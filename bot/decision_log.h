// The decision log: one text file per run, "log%d.txt" with the first free
// number, holding every action rating and decision in printf-style lines.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "clock.h"

namespace tolvane::bot {

class DecisionLog {
public:
    virtual ~DecisionLog() = default;
    virtual void write(std::string_view text) = 0;
    // False when the text would be thrown away: callers then skip building
    // their lines, so a bot without a log formats nothing.
    virtual bool enabled() const { return true; }
    // printf conventions; numbers in "%f" have six decimals. Formats nothing
    // when the log is not enabled.
    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// Discards everything: the bot plays on without a log file.
class NullLog final : public DecisionLog {
public:
    void write(std::string_view) override {}
    bool enabled() const override { return false; }
};

// Keeps the text in memory.
class StringLog final : public DecisionLog {
public:
    void write(std::string_view text) override { text_ += text; }
    const std::string& text() const { return text_; }
    void clear() { text_.clear(); }

private:
    std::string text_;
};

// An unbuffered file: every line reaches the disk at once.
class FileLog final : public DecisionLog {
public:
    explicit FileLog(std::FILE* file, std::filesystem::path path) : file_(file), path_(std::move(path)) {}
    ~FileLog() override { close(); }
    FileLog(const FileLog&) = delete;
    FileLog& operator=(const FileLog&) = delete;

    void write(std::string_view text) override;
    void close();
    const std::filesystem::path& path() const { return path_; }

private:
    std::FILE* file_;
    std::filesystem::path path_;
};

// At most kLogBytesPerWindow bytes of text in each window of kLogWindowMs:
// the bot writes a few KiB in a whole game, but a server that makes it decide
// again with every frame could otherwise fill the disk. Past the budget,
// writes are only counted until the window is over, then summed up in one
// line ("4120 more lines in the last 10 s, not written").
inline constexpr std::size_t kLogBytesPerWindow = 16 * 1024;
inline constexpr std::uint32_t kLogWindowMs = 10'000;

// Passes text on to `out` within the budget above; holds `out` and `clock` by
// reference: they must outlive it.
class BudgetedLog final : public DecisionLog {
public:
    BudgetedLog(DecisionLog& out, Clock& clock) : out_(out), clock_(clock) {}

    void write(std::string_view text) override;
    bool enabled() const override { return out_.enabled(); }
    // Writes the summary of the window, whether it is over or not (as when
    // the log is closed).
    void summarise() { endWindow(clock_.nowMs(), true); }

private:
    void endWindow(std::uint32_t now, bool always);

    DecisionLog& out_;
    Clock& clock_;
    bool open_ = false;  // a window is running
    std::uint32_t since_ = 0;
    std::size_t written_ = 0;    // bytes in this window
    bool over_ = false;          // the budget ran out in this window
    std::size_t linesHeld_ = 0;  // line ends not written in this window
    bool lineOpen_ = false;      // the last text written did not end its line
};

// The file name for number n: "log%d.txt" cut to at most 9 characters.
std::string logFileName(int n);

// Creates the first "log%d.txt" in `folder` that does not exist yet, never
// touching an existing file. Gives up after `maxTries` numbers, or at once when
// a file cannot be created for any reason other than existing already.
std::unique_ptr<FileLog> openFirstFreeLog(const std::filesystem::path& folder, int maxTries = 10000);

}  // namespace tolvane::bot
