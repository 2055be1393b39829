// An advisory lock (flock) on a file, held as long as the object lives. The
// kernel drops it when the process ends in any way, so a lock is never left
// behind by a killed program. Locks belong to an open file description: a
// second FileLock on the same file conflicts with the first also within one
// process.
#pragma once

#include <filesystem>

namespace tolvane::bot {

class FileLock {
public:
    enum class Outcome {
        Held,           // this object holds the lock now
        HeldElsewhere,  // another holder has it
        Unavailable,    // the lock file cannot be opened (a folder without write access, ...)
    };

    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Opens `path` (creating it when missing) and takes an exclusive lock on
    // it without waiting; first gives up whatever this object held.
    Outcome take(const std::filesystem::path& path);
    void release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace tolvane::bot
