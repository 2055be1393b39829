// The actions the current player performs alone: build, trade with the bank,
// buy resources, steal and peek. A request whose result would take a count
// above 255 is refused like any other request that cannot be carried out.
#include "server.h"

namespace tolvane::server {

void _StatePlay::build(Server& server, const Message& m) {
    PlayerSlot& slot = server.slots[static_cast<std::size_t>(server.current)];
    const std::uint8_t b = m.at(0);
    if (!(slot.actionFlags & ActionBuild)) return;
    if (buildCheck(server.rules, slot.record, b) != BuildOk) return;
    if (slot.record.bld[b] == 255) return;
    for (std::size_t k = 0; k < kResourceCount; ++k) slot.record.res[k] -= server.rules.cost[b][k];
    ++slot.record.bld[b];
    if (b == Palace) {
        server.changeState(server.result);
        --slot.actionsLeft;
        return;
    }
    server.broadcastAllPlayerInfo();
    server.broadcast(m);
    --slot.actionsLeft;
}

void _StatePlay::trade(Server& server, const Message& m) {
    PlayerSlot& slot = server.slots[static_cast<std::size_t>(server.current)];
    if (!(slot.actionFlags & ActionTrade)) return;
    const Amounts a = amountsAt(m, 0);
    bool possible = true;
    for (std::size_t k = 0; k < kResourceCount; ++k) {
        const int after = slot.record.res[k] - a[k];
        if (after < 0 || after > 255) possible = false;
    }
    if (possible && tradeBalance(server.rules, slot.record, a) >= 0) {
        for (std::size_t k = 0; k < kResourceCount; ++k)
            slot.record.res[k] = static_cast<std::uint8_t>(slot.record.res[k] - a[k]);
        server.broadcastAllPlayerInfo();
    }
    // A trade that is not carried out still costs the action.
    --slot.actionsLeft;
}

void _StatePlay::buyResources(Server& server, const Message& m) {
    PlayerSlot& slot = server.slots[static_cast<std::size_t>(server.current)];
    int price = 0;
    for (std::size_t k = 0; k < kResourceCount; ++k) {
        price += server.rules.price[k] * m.at(static_cast<int>(k));
        if (slot.record.res[k] + m.at(static_cast<int>(k)) > 255) return;
    }
    if (price > slot.record.cash) return;
    for (std::size_t k = 0; k < kResourceCount; ++k)
        slot.record.res[k] = static_cast<std::uint8_t>(slot.record.res[k] + m.at(static_cast<int>(k)));
    slot.record.cash = static_cast<std::uint8_t>(slot.record.cash - price);
    server.broadcastAllPlayerInfo();
    --slot.actionsLeft;
}

void _StatePlay::steal(Server& server, Message& m) {
    const int c = server.current;
    PlayerSlot& slot = server.slots[static_cast<std::size_t>(c)];
    const int victim = m.at(1);
    if (!(slot.actionFlags & ActionSteal) || victim >= server.count || stealsLeft <= 0) return;
    int r = m.signedAt(0);
    const int result = resolveSteal(server, c, victim, r);
    if (result != 0) server.broadcastAllPlayerInfo();
    m.bytes[1] = 3;
    m.payload()[0] = static_cast<std::uint8_t>(r);
    m.payload()[2] = static_cast<std::uint8_t>(result);
    server.send(c, m);
    server.send(victim, m);
    if (--stealsLeft < 1) slot.actionFlags &= static_cast<std::uint8_t>(~ActionSteal);
    --slot.actionsLeft;
    server.broadcastAllPlayerInfo();
}

int _StatePlay::resolveSteal(Server& server, int thiefIndex, int victimIndex, int& r) {
    PlayerSlot& thief = server.slots[static_cast<std::size_t>(thiefIndex)];
    PlayerRecord& victim = server.slots[static_cast<std::size_t>(victimIndex)].record;
    if (r >= kResourceCount) r = -1;
    const int aimed = r;  // the chance of a blind steal stays that of a blind steal
    if (r < 0) {
        int held[kResourceCount];
        int n = 0;
        for (int k = 0; k < kResourceCount; ++k)
            if (victim.res[static_cast<std::size_t>(k)] > 0) held[n++] = k;
        r = n == 0 ? Wood : held[randInt(server.generator, static_cast<std::uint32_t>(n - 1))];
    }
    const auto roll = static_cast<float>(randInt(server.generator, 99) + 1);
    const float caughtAbove = 100.0f - bustedChance(server.rules, thief.record, victim);
    if (roll > caughtAbove) {
        thief.record.jailed = 1;
        thief.actionsLeft = 1;
        return -1;
    }
    const auto k = static_cast<std::size_t>(r);
    if (stealChance(server.rules, thief.record, victim, aimed) >= roll && victim.res[k] > 0 &&
        thief.record.res[k] < 255) {
        --victim.res[k];
        ++thief.record.res[k];
        return 1;
    }
    return 0;
}

void _StatePlay::peek(Server& server) {
    // Every player already holds every public record; what a peek shows is the
    // player program's matter. It only costs the action.
    --server.slots[static_cast<std::size_t>(server.current)].actionsLeft;
}

}  // namespace tolvane::server
