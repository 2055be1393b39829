#!/usr/bin/env python3
"""Writes the seed corpus of the client fuzz target into corpus/client/.

Each seed is a short session in the input layout fuzz_client.cpp describes:
the server's frames as a real server sends them (index, players, rules,
lobby, game start, turns), the person's clicks in the dialog that opens,
and main-window buttons. One seed per thing reached: the lobby, a game,
every action dialog, the auction from both sides, bail from both sides,
the conspiracy from both sides, and the end of a game.
Run it again after changing the layout; `FUZZ_CLIENT_REPORT=1 fuzz_client
-runs=0 corpus/client` shows what each seed reached.
"""
import pathlib
import struct

RAW, FRAME, CLICK, BUTTON, CANCEL = 0, 1, 2, 3, 4

PLAYER_INFO, GAME_START, TURN_START, YOUR_INDEX, BUILD = 5, 6, 8, 9, 10
AUCTION_OPEN, AUCTION_BID, STEAL, RULES, ACTIONS, GAME_OVER = 12, 13, 14, 15, 16, 17
LOBBY, AUCTION_CLOSE, BAIL_OFFER, COUNTER_OFFER, BAIL_ANSWER = 20, 21, 23, 24, 26
CONSPIRACY_OPEN, CONSPIRACY_PLEDGE, CONSPIRACY_DECIDE, CHAT = 27, 28, 29, 31

BUY, AUCTION, BUILD_BUTTON, STEAL_BUTTON, PEEK, TRADE, BAIL, CONSPIRE, DONE, SEND, EXIT = range(11)
ALL_ACTIONS = 0xFF


def frame(msg_type, payload=b""):
    payload = bytes(payload)
    return bytes([FRAME, msg_type, len(payload)]) + payload


def signed(*values):
    return bytes(v & 0xFF for v in values)


def player(name, ready=0, jailed=0, cash=0, res=(0, 0, 0, 0), bld=(0,) * 7):
    field = name.encode()[:19].ljust(20, b"\0")
    return field + bytes([ready, jailed, cash]) + bytes(res) + bytes(bld)


def player_info(count, index, record):
    return frame(PLAYER_INFO, bytes([count, index]) + record)


def rules(buy_in_cash=1, sell_in_cash=1, trade_tax=100.0):
    floats = [trade_tax, 25.0, 1.0, 0.5, 0.2, 0.2, 0.15, 0.1, 0.25, 0.5, 2.0]
    out = b"".join(struct.pack("<f", f) for f in floats)
    out += bytes([1, buy_in_cash, sell_in_cash, 1, 0xFF, 2, 0, 2, 8, 3, 2, 2, 1, 50, 0])
    out += bytes([1, 2, 2, 3]) + bytes([42, 22, 22, 14]) + bytes([1] * 28) + bytes([3] * 6) + bytes([3, 0, 0])
    assert len(out) == 104
    return frame(RULES, out)


def auction_record(auctioneer, offers):
    out = signed(auctioneer)
    for i in range(8):
        out += signed(*offers.get(i, (-1, -1, -1, -1)))
    return out


def conspiracy_record(invited, initiator, target, building, pledges):
    out = bytes(invited + [0] * (8 - len(invited))) + signed(initiator) + bytes([target, building])
    for i in range(8):
        out += signed(*pledges.get(i, (-1, -1, -1, -1)))
    return out


NAMES = ["Alice", "Greta", "J\u00f6rg"]


def table(own=0, records=None, **rule_args):
    """The frames a player receives on joining a table of three."""
    records = records or [player(n, cash=5, res=(3, 2, 1, 1)) for n in NAMES]
    out = frame(YOUR_INDEX, [own])
    for i, r in enumerate(records):
        out += player_info(len(records), i, r)
    return out + rules(**rule_args) + frame(LOBBY)


def game(current=0, mask=ALL_ACTIONS, records=None, own=0, **rule_args):
    """Joined, everybody ready, the game started and `current`'s turn begun."""
    out = table(own, records, **rule_args)
    out += bytes([CLICK, 1])  # "Ready"
    out += frame(GAME_START)
    records = records or [player(n, cash=5, res=(3, 2, 1, 1), bld=(1, 1, 0, 1, 0, 0, 0)) for n in NAMES]
    for i, r in enumerate(records):
        out += player_info(len(records), i, r)
    out += frame(TURN_START, [current])
    if current == own:
        out += frame(ACTIONS, signed(mask, 2))
    return out


def click(*operands):
    return bytes([CLICK]) + bytes(operands)


def button(which, *operands):
    return bytes([BUTTON, which]) + bytes(operands)


SEEDS = {
    "lobby": table() + click(0, 5) + b"Alice" + click(1) + player_info(3, 0, player("Alice", ready=1)),
    "long_name": table() + click(0, 30) + b"A name far too long for the table",
    "game": game() + frame(BUILD, [5]) + frame(CHAT, [1, 1]) + button(DONE) + frame(TURN_START, [1]),
    "build": game() + button(BUILD_BUTTON) + click(0) + frame(BUILD, [0]),
    "buy": game() + button(BUY) + click(0, 2) + click(3, 1) + click(4),
    "trade": game() + button(TRADE) + click(1, 2) + click(6, 1) + click(8),
    "steal": game() + button(STEAL_BUTTON) + click(0, 2, 1) + click(1) + frame(STEAL, signed(1, 1, 1)),
    "peek": game() + button(PEEK) + click(0, 0, 1) + click(1) + bytes([CANCEL]),
    "auction": game(buy_in_cash=0)
    + button(AUCTION)
    + click(1, 0, 2)
    + click(0, 3, 1)
    + click(2)
    + frame(AUCTION_BID, auction_record(0, {0: (2, 0, 0, -1), 1: (0, 0, 0, 1), 2: (-2, 0, 0, 0)}))
    + click(3, 0)
    + frame(AUCTION_CLOSE, [1]),
    "auction_offer": game(current=1)
    + frame(AUCTION_OPEN, auction_record(1, {1: (2, 0, 1, 0)}))
    + click(0, 1, 0, 0, 0)
    + frame(AUCTION_BID, auction_record(1, {1: (2, 0, 1, 0), 0: (1, 0, 0, 0)}))
    + frame(AUCTION_CLOSE, [0]),
    "bail_offering": game(records=[player("Alice", res=(3, 0, 0, 0)), player("Greta", jailed=1), player("J\u00f6rg")])
    + button(BAIL)
    + click(0, 0)
    + click(1, 0, 2)
    + click(2)
    + frame(COUNTER_OFFER, [1, 1, 0, 0, 0])
    + click(3)
    + frame(BAIL_ANSWER, [1, 1, 1, 0, 0, 0]),
    "bail_jailed": game(current=1, records=[player("Alice", jailed=1, res=(2, 2, 0, 0)), player("Greta"), player("Jo")])
    + frame(BAIL_OFFER, [1, 2, 0, 0, 0])
    + click(1, 1, 1)
    + click(2)
    + bytes([CANCEL])
    + frame(BAIL_ANSWER, [0]),
    "conspire": game(records=[player(n, res=(4, 4, 4, 4), bld=(1, 1, 0, 0, 0, 0, 0)) for n in NAMES])
    + button(CONSPIRE)
    + click(0, 0)
    + click(1, 0)
    + click(2, 0, 1)
    + click(3)
    + frame(CONSPIRACY_OPEN, conspiracy_record([1, 0, 1], 0, 1, 0, {}))
    + click(0, 2, 2, 0, 0)
    + frame(CONSPIRACY_PLEDGE, conspiracy_record([1, 0, 1], 0, 1, 0, {0: (2, 2, 0, 0), 2: (4, 0, 0, 0)}))
    + click(1)
    + frame(CONSPIRACY_DECIDE, b"\x01" + conspiracy_record([1, 0, 1], 0, 1, 0, {0: (2, 2, 0, 0), 2: (4, 0, 0, 0)})),
    "conspiracy_invited": game(current=1)
    + frame(CONSPIRACY_OPEN, conspiracy_record([1, 1, 0], 1, 2, 3, {}))
    + click(0, 1, 0, 0, 0)
    + frame(CONSPIRACY_DECIDE, b"\x00" + conspiracy_record([1, 1, 0], 1, 2, 3, {})),
    "game_over": game()
    + frame(GAME_OVER, [0])
    + player_info(3, 0, player("Alice", bld=(1, 1, 1, 1, 1, 1, 1)))
    + frame(GAME_START)
    + frame(TURN_START, [2]),
}


def main():
    out = pathlib.Path(__file__).resolve().parent / "corpus" / "client"
    out.mkdir(parents=True, exist_ok=True)
    for name, data in SEEDS.items():
        (out / name).write_bytes(data)


if __name__ == "__main__":
    main()
