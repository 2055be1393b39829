// Timestamped log lines.
#include "log_lines.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>

namespace tolvane {

// The date, time and zone text is worked out only when the second changes; every call adds only
// the milliseconds.
void LogLines::appendNow(std::string& into) {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    // second_ starts at -1, so the first call always formats.
    if (seconds != second_) {
        std::tm local{};
        localtime_r(&seconds, &local);
        char text[32];
        // strftime returns 0 when it fails, so the text is then left empty.
        toSecond_.assign(text, std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local));
        zone_.assign(text, std::strftime(text, sizeof text, "%z", &local));
        second_ = seconds;
    }
    // Milliseconds are padded to three digits: 42 becomes "042".
    const auto ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    into += toSecond_;
    into += '.';
    into += static_cast<char>('0' + ms / 100);
    into += static_cast<char>('0' + ms / 10 % 10);
    into += static_cast<char>('0' + ms % 10);
    into += zone_;
}

bool isJournalStream(std::FILE* out) {
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (out == nullptr || stream == nullptr) return false;
    unsigned long long device = 0, inode = 0;
    // JOURNAL_STREAM must hold two numbers, device and inode, separated by ':'.
    if (std::sscanf(stream, "%llu:%llu", &device, &inode) != 2) return false;
    struct stat status {};
    if (fstat(fileno(out), &status) != 0) return false;
    return static_cast<unsigned long long>(status.st_dev) == device &&
           static_cast<unsigned long long>(status.st_ino) == inode;
}

void LogLines::line(std::string_view text, LogPriority priority) {
    if (out_ == nullptr) return;
    std::string whole;
    whole.reserve(32 + text.size());
    if (journal_) {
        whole += '<';
        // Every priority is one digit, so Warning (4) gives "<4>".
        whole += static_cast<char>('0' + static_cast<int>(priority));
        whole += '>';
    } else {
        if (stamp_)
            whole = stamp_();
        else
            appendNow(whole);
        whole += ' ';
    }
    whole += text;
    whole += '\n';
    // One fwrite for the whole line, then a flush, puts the line in the log at once.
    std::fwrite(whole.data(), 1, whole.size(), out_);
    std::fflush(out_);
}

}  // namespace tolvane
