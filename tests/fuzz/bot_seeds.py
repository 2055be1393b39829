#!/usr/bin/env python3
"""Writes the seed corpora of the bot's fuzz targets: corpus/bot_files/ from
the shipped files and the test fixtures, and corpus/bot_stream/ as short
scripted sessions in the input layout fuzz_bot_stream.cpp describes.

Each stream seed plays the server's side of one situation: joining and the
lobby, a return to the lobby, the bot's own turn, its own auction, another
player's auction, bail offered by the bot and to the jailed bot, a
conspiracy, the result screen, names with control bytes, absurd values.
Run it again after changing a layout; `FUZZ_BOT_REPORT=1 fuzz_bot_stream
-runs=0 corpus/bot_stream` shows the states each seed reached.
"""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent

NAME, READY, PLAYER_INFO, GAME_START, TURN_START, YOUR_INDEX = 1, 2, 5, 6, 8, 9
BUILD, AUCTION_OPEN, AUCTION_BID, STEAL, RULES, ACTIONS, GAME_OVER = 10, 12, 13, 14, 15, 16, 17
LOBBY, AUCTION_CLOSE, BAIL_OFFER, COUNTER_OFFER, BAIL_ANSWER = 20, 21, 23, 24, 26
CONSPIRACY_OPEN, CONSPIRACY_PLEDGE, CONSPIRACY_DECIDE, CHAT = 27, 28, 29, 31
ALL_ACTIONS = 0xFF
END_TURN, BAIL = 0x10, 0x40
GIVEN, CHOSEN = 0, 4  # header bit 2: the bot chooses its character from bots/


def s8(n):
    return n & 0xFF


def frame(kind, payload=b""):
    return bytes([kind, len(payload)]) + bytes(payload)


def record(name, jailed=0, cash=0, res=(0, 0, 0, 0), bld=(0,) * 7):
    raw = name.encode("latin-1") if isinstance(name, str) else name
    return raw[:19].ljust(20, b"\0") + bytes([0, jailed, cash, *res, *bld])


def player_info(count, index, name, **fields):
    return frame(PLAYER_INFO, bytes([count, index]) + record(name, **fields))


def rules(prices=(1, 2, 2, 3), floats=None, costs=1):
    floats = floats or [100.0, 25.0, 1.0, 0.5, 0.2, 0.2, 0.15, 0.1, 0.25, 0.5, 2.0]
    out = b"".join(struct.pack("<f", f) for f in floats)
    out += bytes([1, 1, 1, 1, s8(-1), 2, 0, 2, 8, 3, 2, 2, 1, 50, 0])
    out += bytes(prices) + bytes([42, 22, 22, 14]) + bytes([costs] * 28) + bytes([3] * 6) + bytes([3, 0, 0])
    assert len(out) == 104
    return frame(RULES, out)


def amounts(a):
    return bytes(s8(x) for x in a)


def auction(auctioneer, offers):
    table = [offers.get(i, (-1, -1, -1, -1)) for i in range(8)]
    return bytes([s8(auctioneer)]) + b"".join(amounts(o) for o in table)


def conspiracy(invited, initiator, target, building, pledges):
    table = [pledges.get(i, (-1, -1, -1, -1)) for i in range(8)]
    return bytes(invited) + bytes([s8(initiator), target, building]) + b"".join(amounts(p) for p in table)


def chunks(data, passes=0):
    """The bytes in pieces of at most 63, one pass after each; `passes`
    (0: one pass, 1: one, 2: three, 3: eight, each then 2.5 s) after the last."""
    out = b""
    pieces = [data[i:i + 63] for i in range(0, len(data), 63)] or [b""]
    for n, piece in enumerate(pieces):
        code = passes if n == len(pieces) - 1 else 0
        out += bytes([code << 6 | len(piece)]) + piece
    return out


NAMES = ["Ann", "Ben", "Cy"]


def join(seat, names=None, count=3, extra=b""):
    """The frames of joining at `seat`, the others already named."""
    names = list(names or NAMES)
    data = frame(YOUR_INDEX, [seat]) + rules() + extra
    for i in range(count):
        data += player_info(count, i, f"Player {i + 1}" if i == seat else names[i])
    return chunks(data + frame(LOBBY))


def start(seat, count=3, res=None, jailed=(), bld=None):
    """The game starts; every player's record, then player 0's turn."""
    data = frame(GAME_START)
    for i in range(count):
        r = (res or {}).get(i, (2, 2, 2, 2))
        b = (bld or {}).get(i, (0,) * 7)
        data += player_info(count, i, "Cleo" if i == seat else NAMES[i], res=r, bld=b, jailed=1 if i in jailed else 0)
    return chunks(data)


def turn(player, seat, flags=ALL_ACTIONS, left=2):
    data = frame(TURN_START, [player])
    if player == seat:
        data += frame(ACTIONS, [flags, left])
    return chunks(data, 1)


def session(header, *parts):
    return bytes([header]) + b"".join(parts)


def stream_seeds():
    seeds = {}
    seeds["lobby_return_and_result"] = session(
        GIVEN | 1, join(1), start(1), turn(0, 1), chunks(frame(LOBBY) + player_info(2, 0, "Ann") +
                                                        player_info(2, 1, "Cleo")),
        start(1, count=2), chunks(frame(GAME_OVER, [0]), 1), chunks(frame(LOBBY)), chunks(b"", 1))
    seeds["chosen_character_own_turns"] = session(
        CHOSEN | 0, join(0), start(0, res={0: (5, 5, 5, 5)}), turn(0, 0), chunks(frame(ACTIONS, [ALL_ACTIONS, 1]), 1),
        chunks(frame(BUILD, [0]) + frame(ACTIONS, [ALL_ACTIONS, 0]), 1), turn(1, 0),
        chunks(frame(STEAL, [0, 0, 1]) + frame(STEAL, [3, 2, s8(-1)]), 1), turn(2, 0), turn(0, 0))
    own = auction(0, {0: (3, 0, 0, -1)})
    seeds["own_auction"] = session(
        GIVEN | 0, join(0), start(0, res={0: (6, 0, 0, 0)}), turn(0, 0, flags=0x04 | END_TURN),
        chunks(frame(AUCTION_OPEN, own) + frame(ACTIONS, [ALL_ACTIONS, 1])),
        chunks(frame(AUCTION_BID, auction(0, {0: (3, 0, 0, -1), 1: (0, 0, 0, 2)})), 3),
        chunks(frame(AUCTION_BID, auction(0, {0: (3, 0, 0, -1), 1: (0, 0, 0, 2), 2: (s8(-2), 0, 0, 0)})), 3),
        chunks(frame(AUCTION_CLOSE, [1]) + frame(ACTIONS, [ALL_ACTIONS, 0]), 1))
    theirs = {1: (2, 0, 0, -1)}
    seeds["others_auction"] = session(
        GIVEN | 0, join(0), start(0), turn(1, 0), chunks(frame(AUCTION_OPEN, auction(1, theirs)), 1),
        chunks(frame(AUCTION_BID, auction(1, {**theirs, 0: (0, 1, 0, 0)})), 1),
        chunks(frame(AUCTION_BID, auction(1, {**theirs, 0: (0, 1, 0, 0), 2: (0, 0, 3, 0)})), 1),
        chunks(frame(AUCTION_CLOSE, [2]), 1), turn(2, 0))
    seeds["bail_offered_by_the_bot"] = session(
        GIVEN | 0, join(0), start(0, res={0: (0, 1, 1, 1), 1: (3, 3, 3, 3)}, jailed=(1,)),
        turn(0, 0, flags=END_TURN | BAIL), chunks(frame(ACTIONS, [END_TURN | BAIL, 2]), 1),
        chunks(frame(COUNTER_OFFER, [1, 1, 0, 0, 0]), 1), chunks(frame(COUNTER_OFFER, [1, 2, 0, 1, 0]), 1),
        chunks(frame(BAIL_ANSWER, [1, 0, 2, 0, 1, 0]) + frame(ACTIONS, [END_TURN, 1]), 1), chunks(b"", 3))
    seeds["bail_given_up_by_the_bot"] = session(
        GIVEN | 0, join(0), start(0, res={0: (0, 1, 1, 1), 1: (3, 3, 3, 3)}, jailed=(1,)),
        turn(0, 0, flags=END_TURN | BAIL), chunks(frame(ACTIONS, [END_TURN | BAIL, 2]), 3), chunks(b"", 3),
        chunks(frame(BAIL_ANSWER, [1]) + frame(ACTIONS, [END_TURN, 1]), 1))
    seeds["bail_to_the_jailed_bot"] = session(
        GIVEN | 1, join(1), start(1, res={1: (4, 4, 4, 4)}, jailed=(1,)), turn(0, 1),
        chunks(frame(BAIL_OFFER, [0, 1, 0, 0, 3]), 1), chunks(frame(BAIL_OFFER, [0, 1, 0, 0, 0]), 1),
        chunks(frame(COUNTER_OFFER, [0, 1, 0, 0, 0]), 1), chunks(frame(BAIL_ANSWER, [0, 0, 1, 0, 0, 0]), 1))
    plot = dict(invited=[1, 0, 1, 0, 0, 0, 0, 0], initiator=0, target=1, building=0)
    seeds["conspiracy"] = session(
        GIVEN | 2, join(2), start(2, res={2: (3, 3, 3, 3)}, bld={1: (1, 0, 0, 0, 0, 0, 0), 2: (1, 0, 0, 0, 0, 0, 0)}),
        turn(0, 2), chunks(frame(CONSPIRACY_OPEN, conspiracy(pledges={}, **plot)), 1),
        chunks(frame(CONSPIRACY_PLEDGE, conspiracy(pledges={0: (0, 0, 0, 1)}, **plot)), 1),
        chunks(frame(CONSPIRACY_DECIDE, bytes([1]) + conspiracy(pledges={0: (0, 0, 0, 1), 2: (1, 1, 2, 2)}, **plot)), 1))
    odd = [b"Car\rriage", b"\x01\x1b[31m\x7f", b"\xe9l\xe9ment\xff"]
    seeds["names_with_control_bytes"] = session(
        GIVEN | 0, join(0, names=[b"", *odd[:2]]), chunks(frame(GAME_START) + player_info(3, 1, odd[0]) +
                                                          player_info(3, 2, odd[2])),
        turn(1, 0), chunks(frame(STEAL, [0, 0, 1]) + frame(BUILD, [6]), 1), turn(2, 0),
        chunks(frame(GAME_OVER, [2]), 1))
    absurd = rules(prices=(255, 255, 255, 255), costs=255, floats=[1e30, -1e30, 1e6, 1e6, 1e6, 1e6, 1e6, 1e6,
                                                                       1e6, 1e6, 1e30])
    seeds["absurd_values"] = session(
        GIVEN | 0, join(0), start(0, res={i: (255, 255, 255, 255) for i in range(3)}), chunks(absurd),
        turn(0, 0), chunks(frame(AUCTION_OPEN, auction(0, {0: (127, 127, 127, s8(-128))})), 1),
        chunks(frame(AUCTION_BID, auction(0, {0: (127, 127, 127, s8(-128)), 1: (127,) * 4})), 1),
        chunks(frame(AUCTION_BID, auction(0, {0: (127, 127, 127, s8(-128)), 1: (126,) * 4})), 3),
        turn(1, 0), chunks(frame(STEAL, [3, 0, 1]) * 4 + frame(BUILD, [6]), 1))
    return seeds


def file_seeds():
    seeds = {}
    data = ROOT / "data"
    fixtures = ROOT / "tests" / "bot" / "emotion" / "fixtures" / "characters"
    seeds["hosts.cfg"] = b"\0" + (data / "hosts.cfg").read_bytes()
    seeds["hosts_ports"] = b"\0" + b"10.0.0.1:7000 10.0.0.2 host:9 1.2.3.4:0:5\n127.0.0.1:70001\n"
    seeds["emoConfig.xml"] = b"\1" + (data / "emoConfig.xml").read_bytes()
    for f in sorted((data / "bots").glob("*.xml")) + sorted(fixtures.glob("*.xml")):
        seeds["character_" + f.name] = b"\2" + f.read_bytes()
    seeds["character_odd_names"] = b"\2" + (
        b'<character name="Ma&#9;ra\xff"><mood p="1e30" a="-0.2" d="nan"/>'
        b'<relation with="A&#13;B" numExp="2" intensity="2e26" totalIntensity="4" p="9" a="0" d="0"/>'
        b'<relation with="\xe9\x01" numExp="1" intensity="0.5" totalIntensity="0.5" p="0.1" a="0.2" d="0.3"/>'
        b"</character>")
    seeds["delays.xml"] = b"\3" + (data / "delays.xml").read_bytes()
    seeds["chat.xml"] = b"\4" + (data / "chat.xml").read_bytes()
    return seeds


def write(name, seeds):
    folder = HERE / "corpus" / name
    folder.mkdir(parents=True, exist_ok=True)
    for seed, data in seeds.items():
        (folder / seed).write_bytes(data)


if __name__ == "__main__":
    write("bot_stream", stream_seeds())
    write("bot_files", file_seeds())
