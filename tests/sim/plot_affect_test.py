#!/usr/bin/python3
"""scripts/plot-affect on small fixtures: every picture it names exists and
is not blank, SVG on request, and a broken input gets one line on standard
error and status 1, never a traceback.

Usage: plot_affect_test.py SCRIPT FIXTURES_DIR. Exits 77 (skipped) when
matplotlib is missing."""
import os
import subprocess
import sys
import tempfile

try:
    import matplotlib.image
except ImportError:
    print("matplotlib is missing: skipped")
    sys.exit(77)

script, fixtures = sys.argv[1], sys.argv[2]
trace = os.path.join(fixtures, "affect-trace.jsonl")
rows = os.path.join(fixtures, "game-rows.csv")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def run(*args):
    return subprocess.run([script, *args], capture_output=True, text=True)


def distinct_colours(path):
    pixels = matplotlib.image.imread(path)
    return len({tuple(p) for row in pixels for p in row})


with tempfile.TemporaryDirectory() as out:
    done = run("--out", out, trace, rows)
    check(done.returncode == 0, f"fixtures: status {done.returncode}: {done.stderr}")
    names = done.stdout.split()
    expected = {"affect-trace-mood-Bartholomew.png", "affect-trace-mood-Greta.png",
                "affect-trace-emotions-Bartholomew.png", "affect-trace-emotions-Greta.png",
                "affect-trace-liking.png", "game-rows-winrate.png", "game-rows-moods.png"}
    check({os.path.basename(n) for n in names} == expected, f"pictures named: {names}")
    for name in names:
        # A blank canvas has one colour; axes and text alone a few grey
        # shades; drawn data adds the colours of its lines, areas and bars.
        colours = distinct_colours(name) if os.path.exists(name) else 0
        check(colours > 20, f"{name}: {colours} distinct colours")

    done = run("--format", "svg", "--out", out, trace)
    svgs = done.stdout.split()
    check(done.returncode == 0 and len(svgs) == 5, f"svg: status {done.returncode}, {svgs}")
    for name in svgs:
        with open(name, encoding="utf-8") as f:
            check("<svg" in f.read(), f"{name}: not SVG")

    with open(trace, encoding="utf-8") as f:
        trace_text = f.read()
    with open(rows, encoding="utf-8") as f:
        rows_text = f.read()
    cases = [
        # (file name, contents, words the error line must hold)
        ("empty.jsonl", "", "empty"),
        ("cut.jsonl", trace_text[: len(trace_text) // 2], "truncated"),
        ("other.jsonl", '{"name": "not a trace"}\n', "not an affect trace record"),
        ("garbage.jsonl", "{" + "\x00\x01 not json\n", "not a JSON object"),
        ("notes.txt", "a shopping list\n", "neither an affect trace"),
        ("cut.csv", rows_text[:-20], "truncated"),
        ("header.csv", rows_text.splitlines(keepends=True)[0], "no game rows"),
        ("missing.jsonl", None, "No such file"),
    ]
    for name, text, words in cases:
        path = os.path.join(out, name)
        if text is not None:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        done = run("--out", out, path)
        lines = done.stderr.splitlines()
        check(done.returncode == 1, f"{name}: status {done.returncode}")
        check(len(lines) == 1 and words in lines[0] and "Traceback" not in done.stderr,
              f"{name}: stderr {done.stderr!r}")
    check(run("--out", out, "--game", "9", trace).returncode == 1, "a game not in the trace is refused")

for f in failures:
    print("FAILED:", f)
print(f"{'failed' if failures else 'passed'}: {len(failures)} failures")
sys.exit(1 if failures else 0)
