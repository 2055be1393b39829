// Log lines for journald: the priority in place of the timestamp, and the
// stream journald gave the process recognised by its device and inode.
#include "log_lines.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tolvane {
namespace {

// Flushes first so everything the logger wrote through the stdio buffer is in the file, then
// rewinds and reads byte by byte to EOF; the position is left at the end of the file.
std::string contentOf(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text += static_cast<char>(c);
    return text;
}

// Until useJournal(true), each line starts with the text the stamp function returns and a space.
// After it, the stamp becomes "<n>" with the priority's number: Error 3, Warning 4, Notice 5. A
// line given no priority gets 6.
TEST(LogLines, ForTheJournalEachLineOpensWithItsPriority) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // A stamp function that returns a fixed text lets the expected output be written out exactly.
    LogLines lines(file, [] { return std::string("STAMP"); });
    lines.line("server: listening on port 8080");
    lines.useJournal(true);
    lines.line("server: cannot listen on port 8080: Address already in use", LogPriority::Error);
    lines.line("config: config.cfg line 1: TradeTx: unknown key", LogPriority::Warning);
    lines.line("refused: MsgBuild from Ada (slot 0): NotYourTurn", LogPriority::Notice);
    lines.line("turn: Ada (slot 0), 20 actions");
    EXPECT_EQ(contentOf(file),
              "STAMP server: listening on port 8080\n"
              "<3>server: cannot listen on port 8080: Address already in use\n"
              "<4>config: config.cfg line 1: TradeTx: unknown key\n"
              "<5>refused: MsgBuild from Ada (slot 0): NotYourTurn\n"
              "<6>turn: Ada (slot 0), 20 actions\n");
    std::fclose(file);
}

// isJournalStream is expected to accept JOURNAL_STREAM only when it reads "device:inode" with both
// numbers matching the file's own fstat.
TEST(LogLines, TheJournalStreamIsKnownByItsDeviceAndInode) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    struct stat status {};
    ASSERT_EQ(fstat(fileno(file), &status), 0);
    const std::string own = std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
    // Same device, inode plus one: differs in the inode alone, so a check on the device only would
    // pass it.
    const std::string other = std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino + 1);
    struct Case {
        const char* value;  // nullptr: unset
        bool journal;
    };
    const Case cases[] = {
        {nullptr, false}, {own.c_str(), true}, {other.c_str(), false}, {"", false}, {"journal", false},
    };
    // The value is copied into a string because a later setenv or unsetenv may change or free the
    // text that getenv points to.
    const char* before = std::getenv("JOURNAL_STREAM");
    const std::string kept = before != nullptr ? before : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
        if (c.value != nullptr)
            setenv("JOURNAL_STREAM", c.value, 1);
        else
            unsetenv("JOURNAL_STREAM");
        EXPECT_EQ(isJournalStream(file), c.journal);
    }
    // Puts JOURNAL_STREAM back as it was, or removes it, so later tests see the process's own
    // environment.
    if (before != nullptr)
        setenv("JOURNAL_STREAM", kept.c_str(), 1);
    else
        unsetenv("JOURNAL_STREAM");
    std::fclose(file);
}

}  // namespace
}  // namespace tolvane
