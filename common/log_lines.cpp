// Timestamped log lines.
#include "log_lines.h"

#include <chrono>
#include <ctime>

namespace tolvane {

std::string logTimestamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char date[32];
    char zone[8];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    std::strftime(zone, sizeof zone, "%z", &local);
    char out[48];
    std::snprintf(out, sizeof out, "%s.%03d%s", date, static_cast<int>(ms), zone);
    return out;
}

void LogLines::line(std::string_view text) {
    if (out_ == nullptr) return;
    std::string whole = stamp_();
    whole += ' ';
    whole += text;
    whole += '\n';
    std::fwrite(whole.data(), 1, whole.size(), out_);
    std::fflush(out_);
}

}  // namespace tolvane
