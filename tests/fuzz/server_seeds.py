#!/usr/bin/env python3
"""Writes the seed corpus of the server fuzz target into corpus/server/.

Each seed is a short scripted table in the input layout fuzz_server.cpp
describes: three or four peers join, get ready and play until they reach
what the seed is named after (a Palace and the next game, an auction, bail,
a conspiracy, players leaving, a lobby full of bad input). Peers join in
order, so peer n sits in slot n and slot 0 has the first turn.
Run it again after changing the layout; `FUZZ_SERVER_REPORT=1 fuzz_server
-runs=0 corpus/server` shows what each seed reached.
"""
import pathlib

CHEAP, BUY_CASH, SELL_CASH, DESTROY_ANY, WOOD, CAUGHT, BAIL_BUSTS, UNLIMITED = 1, 2, 4, 8, 16, 32, 64, 128
CURRENT = 9  # a `who` naming the current player; CURRENT + k the one k seats after

QUIT, NAME, READY = 0, 1, 2
BUILD, TRADE, AUCTION_OPEN, AUCTION_BID, STEAL, END_TURN = 10, 11, 12, 13, 14, 15
AUCTION_CLOSE, PEEK, BAIL_OFFER, COUNTER_OFFER, BAIL_ANSWER = 21, 22, 23, 24, 26
CONSPIRACY_OPEN, CONSPIRACY_PLEDGE, CONSPIRACY_DECIDE, CHAT, BUY = 27, 28, 29, 31, 32
WATCH, REJOIN = 34, 36
GUILD, HARBOR, MANUFACTURE, TOWER, MILL, WALLS, PALACE = range(7)
WOOD_INDEX = 0  # resource 0, the one every draw gives under WOOD


def header(flags, min_players=2, max_players=8, actions=8, needed=1, seed=1):
    return bytes([flags, ((max_players - 1) % 9) << 2 | min_players, (needed % 4) << 3 | (actions - 1), seed])


def connect(peer):
    return bytes([0x00 | peer])


def vanish(who):
    return bytes([0x10 | who])


def quit_(who):
    return bytes([0x20 | who])


def clock(hundreds_of_ms):
    return bytes([0x30, hundreds_of_ms])


def passes(n):
    return bytes([0x40 | (n - 1)])


def raw(who, data):
    return bytes([0x50 | who, len(data)]) + bytes(data)


def frame(who, msg_type, payload=b"", same_pass=False):
    return bytes([(0xC0 if same_pass else 0x60) | who, msg_type, len(payload)]) + bytes(payload)


def table(players=3):
    """Peers 0..players-1 join, name themselves and get ready; the game starts."""
    out = b"".join(connect(p) for p in range(players))
    for p in range(players):
        out += frame(p, NAME, b"Bot %d\0" % p)
    for p in range(players):
        out += frame(p, READY, [1])
    return out + passes(2)


def end_turn(who=CURRENT):
    return frame(who, END_TURN) + passes(1)


def palace():
    out = header(CHEAP | WOOD) + table()
    out += frame(CURRENT, BUILD, [GUILD]) + frame(CURRENT, BUILD, [WALLS]) + frame(CURRENT, BUILD, [PALACE])
    out += b"".join(frame(p, READY, [1]) for p in range(3)) + passes(2)  # the next game
    return out + end_turn() + end_turn() + frame(CURRENT, PEEK) + frame(CURRENT, CHAT, [3])


def auction():
    out = header(CHEAP | WOOD | BUY_CASH | SELL_CASH) + table()
    out += frame(CURRENT, AUCTION_OPEN, [1, 0, 0, 0]) + frame(1, AUCTION_BID, [1, 0, 0, 0])
    out += frame(CURRENT, AUCTION_CLOSE, [1])
    # Left open when the turn passes, then one whose auctioneer goes away.
    out += frame(CURRENT, AUCTION_OPEN, [2, 0, 0, 0]) + frame(2, AUCTION_BID, [0, 0, 0, 1]) + end_turn()
    out += frame(CURRENT, AUCTION_OPEN, [1, 0, 0, -1 & 0xFF]) + frame(2, AUCTION_BID, [0, 0, 0, 1])
    return out + vanish(CURRENT) + passes(3)


def bail():
    out = header(CHEAP | WOOD | CAUGHT | BUY_CASH | SELL_CASH) + table()
    out += frame(CURRENT, BUILD, [GUILD]) + end_turn() + end_turn() + end_turn()
    out += frame(CURRENT, STEAL, [WOOD_INDEX, 1]) + passes(1)  # caught: slot 0 is jailed
    # Slot 1 offers bail, slot 0 counters, slot 1 takes the counter-offer.
    out += frame(CURRENT, BAIL_OFFER, [0, 2, 0, 0, 0]) + frame(0, COUNTER_OFFER, [1, 1, 0, 0, 0])
    out += frame(CURRENT, BAIL_ANSWER, [0, 1, 0, 0, 0]) + end_turn() + end_turn()
    out += frame(CURRENT, STEAL, [WOOD_INDEX, 1]) + passes(1)  # jailed again
    # Turned down by the jailed player, then paid by it.
    out += frame(CURRENT, BAIL_OFFER, [0, 1, 0, 0, 0]) + frame(0, BAIL_ANSWER, [0])
    out += frame(CURRENT, BAIL_OFFER, [0, 1, 0, 0, 0]) + frame(0, BAIL_ANSWER, [0, 1, 0, 0, 0])
    return out + end_turn()



def conspiracy():
    out = header(CHEAP | WOOD | DESTROY_ANY) + table()
    out += frame(CURRENT, BUILD, [GUILD]) + end_turn()
    out += frame(CURRENT, CONSPIRACY_OPEN, [GUILD, 0, 1, 1, 1])
    out += frame(CURRENT, CONSPIRACY_PLEDGE, [1, 0, 0, 0]) + frame(2, CONSPIRACY_PLEDGE, [1, 0, 0, 0])
    out += frame(CURRENT, CONSPIRACY_DECIDE, [1])
    # One declined and called off.
    out += frame(CURRENT, BUILD, [TOWER]) + end_turn()
    out += frame(CURRENT, CONSPIRACY_OPEN, [TOWER, 1, 1, 1, 1]) + frame(0, CONSPIRACY_DECIDE, [0])
    return out + frame(CURRENT, CONSPIRACY_DECIDE, [0]) + end_turn()


def leaving():
    out = header(WOOD | BUY_CASH | SELL_CASH) + table(4)
    out += frame(CURRENT, AUCTION_OPEN, [1, 0, 0, 0]) + quit_(3) + clock(60)
    out += frame(CURRENT, BUY, [1, 0, 0, 0]) + frame(CURRENT, TRADE, [1, 0, 0, 0]) + end_turn()
    return out + vanish(CURRENT) + clock(60) + passes(3) + vanish(CURRENT) + passes(3)


def lobby():
    out = header(0, min_players=3, max_players=8) + b"".join(connect(p) for p in range(9)) + passes(2)
    out += frame(0, NAME, b"E\x1b[2J\0") + frame(1, NAME, b"A" * 20) + frame(2, NAME, [0xC2, 0x9B, 0])
    out += frame(3, NAME, b"Zo\xc3\xab\0") + raw(4, [0xEE, 2, 1, 2, NAME, 0x80])
    out += frame(5, READY, [1]) + quit_(5) + vanish(6) + clock(60) + passes(2)
    return out + b"".join(frame(p, READY, [1]) for p in range(9)) + passes(2) + end_turn()


def watch():
    """Peer 3 arrives during the game, watches, tries to act and is seated at the next lobby."""
    out = header(CHEAP | WOOD) + table() + connect(3) + passes(2) + frame(3, WATCH) + passes(1)
    out += frame(3, CHAT, [1]) + frame(3, BUILD, [GUILD]) + end_turn() + end_turn()
    out += frame(CURRENT, BUILD, [GUILD]) + frame(CURRENT, BUILD, [WALLS]) + frame(CURRENT, BUILD, [PALACE])
    return out + b"".join(frame(p, READY, [1]) for p in range(4)) + passes(2) + end_turn()


def rejoin():
    """The current player drops and comes back with its token; another's hold runs out; a wrong token."""
    out = header(WOOD | BUY_CASH | SELL_CASH) + table(4)
    out += frame(CURRENT, AUCTION_OPEN, [1, 0, 0, 0]) + frame(1, AUCTION_BID, [1, 0, 0, 0])
    out += vanish(0) + passes(2) + connect(0) + passes(2) + end_turn()
    out += vanish(2) + clock(250) + clock(250) + clock(200) + passes(3)
    out += connect(5) + frame(5, REJOIN, [7] * 16) + passes(2) + connect(2) + passes(2)
    return out + end_turn() + end_turn()


SEEDS = {
    "palace": palace,
    "auction": auction,
    "bail": bail,
    "conspiracy": conspiracy,
    "leaving": leaving,
    "lobby": lobby,
    "watch": watch,
    "rejoin": rejoin,
}

if __name__ == "__main__":
    folder = pathlib.Path(__file__).resolve().parent / "corpus" / "server"
    folder.mkdir(parents=True, exist_ok=True)
    for name, make in SEEDS.items():
        (folder / name).write_bytes(make())
