"""Reads the compact affect trace that `sim --trace` writes (game-N.trace)
into the records of its JSON Lines export: one dict per record, with the
fields README lists. The format is described in bot/affect_trace_format.h;
`sim export-trace FILE` gives the same records as JSON Lines text."""

import struct

MAGIC = b"tolvane-affect-trace 1\n"


class TraceError(Exception):
    pass


def is_compact(head):
    return head.startswith(MAGIC)


def read_compact(data):
    """The records of a whole compact trace (bytes); TraceError when the
    bytes are no trace or end inside an item."""
    if not is_compact(data):
        raise TraceError("not an affect trace")
    pos = len(MAGIC)
    strings = []
    last = {}
    records = []

    def byte():
        nonlocal pos
        if pos >= len(data):
            raise TraceError(f"cut short at byte {pos}")
        pos += 1
        return data[pos - 1]

    def varint():
        value, shift = 0, 0
        while True:
            b = byte()
            value |= (b & 0x7F) << shift
            if not b & 0x80:
                return value
            shift += 7
            if shift > 63:
                raise TraceError(f"a bad number at byte {pos}")

    def f32():
        nonlocal pos
        if pos + 4 > len(data):
            raise TraceError(f"cut short at byte {pos}")
        x = struct.unpack_from("<f", data, pos)[0]
        pos += 4
        return None if x != x or x in (float("inf"), float("-inf")) else x

    def string():
        i = varint()
        if i >= len(strings):
            raise TraceError(f"a string not defined before byte {pos}")
        return strings[i]

    def feelings(prospects):
        out = []
        for _ in range(varint()):
            kind, reason = string(), string()
            targets = [string() for _ in range(varint())]
            intensity, flags = f32(), byte()
            e = {"type": kind, "intensity": intensity, "active": bool(flags & 1)}
            if prospects:
                e["recurring"] = bool(flags & 2)
            e.update(reason=reason, targets=targets)
            out.append(e)
        return out

    while pos < len(data):
        tag = byte()
        if tag == ord("S"):
            n = varint()
            if pos + n > len(data):
                raise TraceError(f"cut short at byte {pos}")
            strings.append(data[pos:pos + n].decode("utf-8", "replace"))
            pos += n
            continue
        if tag != ord("R"):
            raise TraceError(f"an unknown item at byte {pos - 1}")
        game, turn, ms, current = varint(), varint(), varint(), byte()
        character, current_name, sections = string(), string(), byte()
        prev = last.get(character, {})
        r = {"game": game, "turn": turn, "ms": ms, "character": character, "current": current,
             "current_name": current_name, "step": "appraisal" if sections & 1 else "update", "event": None}
        if sections & 1:
            kind = string()
            agents = [{"name": string(), "praise": f32()} for _ in range(varint())]
            targets = [{"name": string(), "goal": string(), "desirability": f32()} for _ in range(varint())]
            r["event"] = {"kind": kind, "agents": agents, "targets": targets}
        r["emotions"] = feelings(False) if sections & 2 else prev.get("emotions", [])
        r["prospects"] = feelings(True) if sections & 4 else prev.get("prospects", [])
        if sections & 8:
            p, a, d = f32(), f32(), f32()
            r["mood"] = {"p": p, "a": a, "d": d, "octant": string(), "strength": f32()}
        else:
            r["mood"] = prev.get("mood")
        if sections & 16:
            p, a, d = f32(), f32(), f32()
            r["base"] = {"p": p, "a": a, "d": d}
        else:
            r["base"] = prev.get("base")
        if sections & 32:
            r["liking"] = {}
            for _ in range(varint()):
                name = string()
                r["liking"][name] = f32()
        else:
            r["liking"] = prev.get("liking", {})
        if r["mood"] is None or r["base"] is None:
            raise TraceError(f"a record before byte {pos} misses what its character's first record holds")
        last[character] = r
        records.append(r)
    return records
