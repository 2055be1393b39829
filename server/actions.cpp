// The actions the current player performs alone: build, trade with the bank,
// buy resources, steal and peek. A request whose result would take a count
// above kCounterMax is refused like any other request that cannot be carried out.
#include "frames.h"
#include "server.h"

namespace tolvane::server {

namespace {

// Each handler acts for the seat at server.current. Most check the seat's action flag first, then
// the request's own bounds and the counts it would leave, and return a Refusal without changing
// anything when a check fails. A carried-out action changes the seat's record, usually sends
// everyone the player info, and takes one from actionsLeft; a refused trade also costs one.
// buildRefusal maps the rules' BuildResult onto the refusal sent back, with BadIndex for any value
// outside it. steal leaves the dice to resolveSteal, which draws from the server's one generator.
Refusal buildRefusal(BuildResult result) {
    switch (result) {
        case BuildOk:
            return Refusal::None;
        case BuildInvalid:
            return Refusal::BadIndex;
        case BuildTooExpensive:
            return Refusal::CannotAfford;
        case BuildMaxReached:
            return Refusal::BuildingLimitReached;
        case BuildNotAllowed:
            return Refusal::BuildingNeedsOthers;
    }
    return Refusal::BadIndex;
}

}  // namespace

// Refusals come in this order: the action flag, then buildCheck on building index b (its verdict
// mapped by buildRefusal), then a count already at kCounterMax. Only after all three does the cost
// come off the record, resource by resource, and the count go up.
Refusal _StatePlay::build(Server& server, const Message& m) {
    PlayerSlot& slot = server.slots[static_cast<std::size_t>(server.current)];
    const std::uint8_t b = m.at(0);
    if (!(slot.actionFlags & ActionBuild)) return Refusal::ActionNotAllowed;
    if (const Refusal why = buildRefusal(buildCheck(server.rules, slot.record, b)); why != Refusal::None) return why;
    if (slot.record.bld[b] == kCounterMax) return Refusal::CountWouldOverflow;
    for (std::size_t k = 0; k < kResourceCount; ++k) slot.record.res[k] -= server.rules.cost[b][k];
    ++slot.record.bld[b];
    // A palace ends the game: the table moves to server.result, and this handler sends no
    // broadcast.
    if (b == Palace) {
        server.changeState(server.result);
        --slot.actionsLeft;
        return Refusal::None;
    }
    server.broadcastAllPlayerInfo();
    server.broadcast(m);
    --slot.actionsLeft;
    return Refusal::None;
}

// a holds what the seat gives of each resource, so a negative entry is received. With 3 wood,
// giving 5 leaves -2 and is refused as NotHeld; receiving 2 (a = -2) leaves 5, which must not pass
// kCounterMax. The loop stops at the first refusal, and tradeBalance under the rules must then be
// at least 0.
Refusal _StatePlay::trade(Server& server, const Message& m) {
    PlayerSlot& slot = server.slots[static_cast<std::size_t>(server.current)];
    if (!(slot.actionFlags & ActionTrade)) return Refusal::ActionNotAllowed;
    const Amounts a = amountsAt(m, 0);
    Refusal why = Refusal::None;
    for (std::size_t k = 0; k < kResourceCount && why == Refusal::None; ++k) {
        const int after = slot.record.res[k] - a[k];
        if (after < 0) why = Refusal::NotHeld;
        if (after > kCounterMax) why = Refusal::CountWouldOverflow;
    }
    if (why == Refusal::None && tradeBalance(server.rules, slot.record, a) < 0) why = Refusal::UnfavourableTrade;
    if (why == Refusal::None) {
        for (std::size_t k = 0; k < kResourceCount; ++k)
            slot.record.res[k] = static_cast<std::uint8_t>(slot.record.res[k] - a[k]);
        server.broadcastAllPlayerInfo();
    }
    // A trade that is not carried out still costs the action.
    --slot.actionsLeft;
    return why;
}

// m holds one count per resource to buy, and price sums rules.price times each count: prices 2 and
// 3 for 4 and 1 units cost 11. Any resource that would pass kCounterMax refuses the whole purchase
// before cash is compared, and nothing changes until both checks pass.
Refusal _StatePlay::buyResources(Server& server, const Message& m) {
    PlayerSlot& slot = server.slots[static_cast<std::size_t>(server.current)];
    int price = 0;
    for (std::size_t k = 0; k < kResourceCount; ++k) {
        price += server.rules.price[k] * m.at(static_cast<int>(k));
        if (slot.record.res[k] + m.at(static_cast<int>(k)) > kCounterMax) return Refusal::CountWouldOverflow;
    }
    if (price > slot.record.cash) return Refusal::CannotAfford;
    for (std::size_t k = 0; k < kResourceCount; ++k)
        slot.record.res[k] = static_cast<std::uint8_t>(slot.record.res[k] + m.at(static_cast<int>(k)));
    slot.record.cash = static_cast<std::uint8_t>(slot.record.cash - price);
    server.broadcastAllPlayerInfo();
    --slot.actionsLeft;
    return Refusal::None;
}

// Byte 1 of m names the victim and its signed byte 0 the resource aimed at. A value below 0, or at
// or above kResourceCount, makes a blind steal.
Refusal _StatePlay::steal(Server& server, const Message& m) {
    const int c = server.current;
    PlayerSlot& slot = server.slots[static_cast<std::size_t>(c)];
    const int victim = m.at(1);
    if (!(slot.actionFlags & ActionSteal)) return Refusal::ActionNotAllowed;
    if (victim >= server.count) return Refusal::BadIndex;
    if (stealsLeft <= 0) return Refusal::NoStealsLeft;
    int r = m.signedAt(0);
    const StealResult result = resolveSteal(server, c, victim, r);
    if (result != StealResult::Failed) server.broadcastAllPlayerInfo();
    // The thief and the victim learn the resource aimed at and the outcome.
    const Message outcome = FrameBuilder(MsgSteal)
                                .signedByte(r)
                                .byte(static_cast<std::uint8_t>(victim))
                                .signedByte(static_cast<int>(result))
                                .message();
    server.send(c, outcome);
    server.send(victim, outcome);
    // Each steal uses up one of the turn's stealsLeft, whatever its result. The last one clears
    // ActionSteal, so later steal requests fail the flag check.
    if (--stealsLeft < 1) slot.actionFlags &= static_cast<std::uint8_t>(~ActionSteal);
    --slot.actionsLeft;
    server.broadcastAllPlayerInfo();
    return Refusal::None;
}

// r is both input and output: it comes back holding the resource actually tried, which steal()
// reports in its outcome frame.
StealResult _StatePlay::resolveSteal(Server& server, int thiefIndex, int victimIndex, int& r) {
    PlayerSlot& thief = server.slots[static_cast<std::size_t>(thiefIndex)];
    PlayerRecord& victim = server.slots[static_cast<std::size_t>(victimIndex)].record;
    if (r >= kResourceCount) r = -1;
    const int aimed = r;  // the chance of a blind steal stays that of a blind steal
    // A blind steal picks uniformly among the resources the victim holds. With none held it falls
    // back to Wood, where victim.res is 0, so the steal can only fail or be caught.
    if (r < 0) {
        int held[kResourceCount];
        int n = 0;
        for (int k = 0; k < kResourceCount; ++k)
            if (victim.res[static_cast<std::size_t>(k)] > 0) held[n++] = k;
        r = n == 0 ? Wood : held[randInt(server.generator, static_cast<std::uint32_t>(n - 1))];
    }
    // One roll of 1..100 against both chances, which are percentages.
    const auto roll = static_cast<float>(randInt(server.generator, 99) + 1);
    // Being caught takes the top of the roll range: a busted chance of 10 gives caughtAbove 90, so
    // rolls 91..100 jail the thief.
    const float caughtAbove = 100.0f - bustedChance(server.rules, thief.record, victim);
    if (roll > caughtAbove) {
        thief.record.jailed = 1;
        // Set to 1 so that steal()'s own decrement leaves the jailed thief with no actions.
        thief.actionsLeft = 1;
        return StealResult::Caught;
    }
    const auto k = static_cast<std::size_t>(r);
    // Success needs a roll at or below stealChance (1..30 for a chance of 30), a unit to take and
    // room in the thief's count. The caught test runs first, so where the two ranges overlap the
    // thief is caught.
    if (stealChance(server.rules, thief.record, victim, aimed) >= roll && victim.res[k] > 0 &&
        thief.record.res[k] < kCounterMax) {
        --victim.res[k];
        ++thief.record.res[k];
        return StealResult::Stolen;
    }
    return StealResult::Failed;
}

Refusal _StatePlay::peek(Server& server) {
    // Every player already holds every public record; what a peek shows is the
    // player program's matter. It only costs the action.
    --server.slots[static_cast<std::size_t>(server.current)].actionsLeft;
    return Refusal::None;
}

}  // namespace tolvane::server
