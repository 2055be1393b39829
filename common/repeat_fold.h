// Folding of repeated log lines: of the lines of one kind, the first few in a
// window of time are written and the rest only counted, then summed up in one
// line once the window is over ("join: 9995 more in the last 10 s"). So
// whoever can make a program log a line, as often as they like, writes at
// most a stated number of lines of each kind into its log.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>

#include "clock.h"

namespace tolvane {

template <typename Kind>
class RepeatFold {
public:
    RepeatFold(std::uint32_t shown, std::uint32_t windowMs) : shown_(shown), windowMs_(windowMs) {}

    // True when a line of `kind` seen at `now` is to be written, false when
    // it is only counted. A kind's window opens with its first line.
    bool admit(const Kind& kind, std::uint32_t now) {
        const auto [it, fresh] = windows_.try_emplace(kind, Window{now, 0});
        return ++it->second.seen <= shown_;
    }

    // Ends every window that is over at `now` (every window with `all`) and
    // calls summary(kind, more, seconds) for each that held lines not
    // written: `more` of them in the last `seconds` (the window, or the time
    // since it opened when that is longer), rounded to whole seconds.
    template <typename Summary>
    void summarise(std::uint32_t now, bool all, Summary summary) {
        for (auto it = windows_.begin(); it != windows_.end();) {
            const std::uint32_t passed = elapsedMs(it->second.since, now);
            if (!all && passed < windowMs_) {
                ++it;
                continue;
            }
            if (it->second.seen > shown_)
                summary(it->first, it->second.seen - shown_, (std::max(passed, windowMs_) + 500) / 1000);
            it = windows_.erase(it);
        }
    }

    bool empty() const { return windows_.empty(); }

private:
    struct Window {
        std::uint32_t since = 0;
        std::uint32_t seen = 0;  // in this window, written or not
    };
    std::uint32_t shown_;
    std::uint32_t windowMs_;
    std::map<Kind, Window> windows_;
};

}  // namespace tolvane
