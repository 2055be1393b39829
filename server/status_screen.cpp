// The console status screen: one line per player with its ready flag, and
// below it what an operator wants to see during a game. The program rebuilds
// it whenever what it shows changes, so it is written by hand rather than with
// printf, and a player's lines are built again only when its record changed.
#include "status_screen.h"

#include <algorithm>
#include <memory>
#include <string>

#include "text.h"

namespace tolvane::server {

namespace {

// One line of the screen, written into a buffer that holds the longest line
// with room to spare (a name shows in at most 38 bytes), then appended whole.
class Line {
public:
    void put(char c) {
        if (size_ < sizeof buffer_) buffer_[size_++] = c;
    }
    void put(std::string_view text) {
        const std::size_t n = std::min(text.size(), sizeof buffer_ - size_);
        std::copy_n(text.data(), n, buffer_ + size_);
        size_ += n;
    }
    // `value` right-aligned in `width` characters, as printf's "%<width>d".
    void number(unsigned value, std::size_t width = 0) {
        char digits[12];
        char* end = digits + sizeof digits;
        char* first = end;
        do {
            *--first = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        for (auto length = static_cast<std::size_t>(end - first); length < width; ++length) put(' ');
        put(std::string_view(first, static_cast<std::size_t>(end - first)));
    }
    // The name as printableText shows it, left-aligned in `width` bytes as
    // printf's "%-<width>s".
    void name(std::string_view raw, std::size_t width = 0) {
        const std::size_t start = size_;
        put(printableText(raw));
        while (size_ - start < width) put(' ');
    }
    std::string_view text() const { return {buffer_, size_}; }

private:
    char buffer_[256];
    std::size_t size_ = 0;
};

// The slot's first line, "Name  Ready: yes".
std::string readyLine(const PlayerRecord& p) {
    Line line;
    line.name(p.nameView());
    line.put(p.ready ? "  Ready: yes\n" : "  Ready: no\n");
    return std::string(line.text());
}

// The slot's line in the game's table: index, name, jail, cash, resources,
// buildings, and "(away)" while the seat is held for a player whose
// connection dropped.
std::string tableLine(int i, const PlayerRecord& p, bool away) {
    Line line;
    line.number(static_cast<unsigned>(i));
    line.put(' ');
    line.name(p.nameView(), 19);
    line.put(p.jailed ? " (jailed)" : "         ");
    line.put(" cash ");
    line.number(p.cash, 3);
    line.put("  res");
    for (std::uint8_t r : p.res) {
        line.put(' ');
        line.number(r, 3);
    }
    line.put("  bld");
    for (std::uint8_t b : p.bld) {
        line.put(' ');
        line.number(b);
    }
    line.put(away ? "  (away)\n" : "\n");
    return std::string(line.text());
}

}  // namespace

std::string gameOverLine(std::string_view winner) {
    Line line;
    line.put("\nGame over, won by ");
    line.name(winner);
    line.put('\n');
    return std::string(line.text());
}

std::string statusScreen(const Server& server, StatusLines* lines) {
    const int count = server.count;
    const auto& slots = server.slots;
    std::unique_ptr<StatusLines> fresh;
    if (lines == nullptr) lines = (fresh = std::make_unique<StatusLines>()).get();
    StatusLines& cache = *lines;
    for (int i = 0; i < count; ++i) {
        StatusLines::Slot& slot = cache.slots[static_cast<std::size_t>(i)];
        const PlayerSlot& seat = slots[static_cast<std::size_t>(i)];
        const PlayerRecord& p = seat.record;
        // Each line is built again only when a field it shows changed.
        const bool sameName = slot.built && slot.record.name == p.name;
        if (!sameName || slot.record.ready != p.ready) slot.ready = readyLine(p);
        if (!sameName || slot.record.jailed != p.jailed || slot.record.cash != p.cash || slot.record.res != p.res ||
            slot.record.bld != p.bld || slot.away != seat.held)
            slot.table = tableLine(i, p, seat.held);
        slot.built = true;
        slot.away = seat.held;
        slot.record = p;
    }

    std::string out;
    out.reserve(160 + 100 * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) out += cache.slots[static_cast<std::size_t>(i)].ready;
    if (count < 1) out += "Awaiting connection";

    std::string notes;
    if (server.started && !server.listening) {
        Line line;
        line.put("Not listening: port ");
        line.number(server.port);
        line.put(" could not be opened\n");
        notes += line.text();
    }
    for (const std::string& problem : server.configProblems) notes += problem + "\n";
    if (!notes.empty()) out += (count < 1 ? "\n\n" : "\n") + notes;
    if (server.inGame() && count > 0) {
        const PlayerSlot& c = slots[static_cast<std::size_t>(server.current)];
        Line turn;
        turn.put("\nTurn of ");
        turn.name(c.record.nameView());
        turn.put(", ");
        turn.number(c.actionsLeft);
        turn.put(" actions left\n");
        out += turn.text();
        for (int i = 0; i < count; ++i) out += cache.slots[static_cast<std::size_t>(i)].table;
        if (!server.queue.empty()) {
            Line queue;
            queue.put("\nWaiting for a seat: ");
            queue.number(static_cast<unsigned>(server.queue.size()));
            queue.put(", watching: ");
            queue.number(static_cast<unsigned>(server.watchers()));
            queue.put('\n');
            out += queue.text();
        }
    } else if (server.onResultScreen() && count > 0) {
        out += gameOverLine(slots[static_cast<std::size_t>(server.current)].record.nameView());
    }
    return out;
}

}  // namespace tolvane::server
