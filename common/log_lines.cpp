// Timestamped log lines.
#include "log_lines.h"

#include <chrono>

namespace tolvane {

void LogLines::appendNow(std::string& into) {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    if (seconds != second_) {
        std::tm local{};
        localtime_r(&seconds, &local);
        char text[32];
        toSecond_.assign(text, std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local));
        zone_.assign(text, std::strftime(text, sizeof text, "%z", &local));
        second_ = seconds;
    }
    const auto ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    into += toSecond_;
    into += '.';
    into += static_cast<char>('0' + ms / 100);
    into += static_cast<char>('0' + ms / 10 % 10);
    into += static_cast<char>('0' + ms % 10);
    into += zone_;
}

void LogLines::line(std::string_view text) {
    if (out_ == nullptr) return;
    std::string whole;
    whole.reserve(32 + text.size());
    if (stamp_)
        whole = stamp_();
    else
        appendNow(whole);
    whole += ' ';
    whole += text;
    whole += '\n';
    std::fwrite(whole.data(), 1, whole.size(), out_);
    std::fflush(out_);
}

}  // namespace tolvane
