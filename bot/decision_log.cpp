// Decision log sinks and the search for a free log file name.
#include "decision_log.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace tolvane::bot {

// Formats into a 256-byte stack buffer first. vsnprintf returns the full length it needed, so a
// longer line (300 characters, say) is formatted a second time into a heap buffer of n + 1 = 301
// bytes. That second pass uses `again`, because the first pass has consumed `args`.
void DecisionLog::printf(const char* format, ...) {
    if (!enabled()) return;
    char small[256];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    // A negative count is a formatting error: nothing is written, and the copied list is still
    // ended.
    if (n < 0) {
        va_end(again);
        return;
    }
    if (static_cast<std::size_t>(n) < sizeof small) {
        write(std::string_view(small, static_cast<std::size_t>(n)));
    } else {
        std::vector<char> big(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, again);
        write(std::string_view(big.data(), static_cast<std::size_t>(n)));
    }
    va_end(again);
}

void BudgetedLog::endWindow(std::uint32_t now, bool always) {
    if (!open_ || (!always && elapsedMs(since_, now) < kLogWindowMs)) return;
    if (over_) {
        // Rounds to whole seconds and never reports less than a full window. For example, 12,340
        // ms gives (12340 + 500) / 1000 = 12 s, and a summarise after 3 s still reports 10 s.
        const std::uint32_t seconds = (std::max(elapsedMs(since_, now), kLogWindowMs) + 500) / 1000;
        // When the last written text left its line open, the summary starts on a fresh line so it
        // is not glued to the text.
        const std::string line = std::string(lineOpen_ ? "\n" : "") + std::to_string(linesHeld_) +
                                 " more lines in the last " + std::to_string(seconds) + " s, not written\n";
        out_.write(line);
        lineOpen_ = false;
    }
    open_ = false;
}

void BudgetedLog::write(std::string_view text) {
    const std::uint32_t now = clock_.nowMs();
    endWindow(now, false);
    // A new window starts only with the first write after the old one closed, so an idle log keeps
    // no open window.
    if (!open_) {
        open_ = true;
        since_ = now;
        written_ = 0;
        over_ = false;
        linesHeld_ = 0;
    }
    // Once a text is held back, so is the rest of the window: no line is
    // written with a piece missing.
    if (!over_ && written_ + text.size() <= kLogBytesPerWindow) {
        written_ += text.size();
        out_.write(text);
        if (!text.empty()) lineOpen_ = text.back() != '\n';
        return;
    }
    over_ = true;
    // Held-back text is counted by its line ends only, so a piece without '\n' adds nothing to the
    // summary's count.
    linesHeld_ += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

void FileLog::write(std::string_view text) {
    if (file_) std::fwrite(text.data(), 1, text.size(), file_);
}

void FileLog::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

std::string logFileName(int n) {
    std::string name = "log" + std::to_string(n) + ".txt";
    // Names stay whole up to two digits ("log10.txt" is 9 characters). Past that the extension is
    // cut: n = 100 gives "log100.tx".
    if (name.size() > 9) name.resize(9);
    return name;
}

std::unique_ptr<FileLog> openFirstFreeLog(const std::filesystem::path& folder, int maxTries) {
    for (int n = 0; n < maxTries; ++n) {
        const std::filesystem::path path = folder / logFileName(n);
        // "x": create exclusively, so an existing log is never overwritten.
        std::FILE* f = std::fopen(path.c_str(), "wx");
        if (f) {
            std::setvbuf(f, nullptr, _IONBF, 0);
            return std::make_unique<FileLog>(f, path);
        }
        // EEXIST only means the number is taken, so the next one is tried. Any other failure ends
        // the search at once.
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

}  // namespace tolvane::bot
