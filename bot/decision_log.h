// The decision log: one text file per run, "log%d.txt" with the first free
// number, holding every action rating and decision in printf-style lines.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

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

// The file name for number n: "log%d.txt" cut to at most 9 characters.
std::string logFileName(int n);

// Creates the first "log%d.txt" in `folder` that does not exist yet, never
// touching an existing file. Gives up after `maxTries` numbers, or at once when
// a file cannot be created for any reason other than existing already.
std::unique_ptr<FileLog> openFirstFreeLog(const std::filesystem::path& folder, int maxTries = 10000);

}  // namespace tolvane::bot
