// The page and its script, kept as text in the program so the hall serves
// them with no files to install.
#include "hall_page.h"

namespace tolvane::hall {

namespace {

// A fixed page skeleton. The script fills the empty tables, games and players containers and the
// status line by id, and counts its redraws in the body's data-updates attribute, which starts at
// 0. Without scripts, only the noscript note shows, and it points to the JSON. The styles are
// inline, which is why the page policy served with it allows inline styles but loads scripts only
// from its own origin.
constexpr std::string_view kHtml = R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Tolvane hall</title>
<style>
body { font-family: sans-serif; margin: 1em 2em; color: #222; }
h1 { font-size: 1.4em; }
h2 { font-size: 1.15em; margin-top: 1.5em; }
table { border-collapse: collapse; margin: 0.3em 0 1em; }
th, td { padding: 0.2em 0.7em; border-bottom: 1px solid #ddd; text-align: left; }
td.n { text-align: right; }
.table { border: 1px solid #ccc; border-radius: 4px; padding: 0.5em 1em; margin: 0.5em 0; }
.state-playing { color: #060; font-weight: bold; }
.turn { background: #ffc; }
.note { color: #777; font-size: 0.9em; }
</style>
<script src="/hall.js" defer></script>
</head>
<body data-updates="0">
<h1>Tolvane hall</h1>
<p class="note" id="status">Loading&hellip;</p>
<h2>Tables</h2>
<div id="tables"></div>
<h2>Recent games</h2>
<div id="games"></div>
<h2>Players</h2>
<div id="players"></div>
<noscript><p>This page needs JavaScript; the same figures are at <a href="/hall.json">/hall.json</a>.</p></noscript>
</body>
</html>
)html";

// The script polls /hall.json with caching off. It schedules the next poll only after the previous
// one has finished, so requests never overlap. A failed fetch or a non-OK status only rewrites the
// status line and keeps the last drawing. Each table lists its seats in the standings order that
// the JSON supplies and highlights the seat whose index equals turn, so no row is highlighted
// while turn is -1. Durations round to whole seconds, so 125.4 s shows as 2:05. Mean turns show
// one decimal, and an empty section shows a note instead of a grid.
constexpr std::string_view kScript = R"js("use strict";
// Redraws the page from /hall.json every two seconds.
const pollMilliseconds = 2000;

function el(tag, text, cls) {
  const e = document.createElement(tag);
  if (text !== undefined && text !== null) e.textContent = String(text);
  if (cls) e.className = cls;
  return e;
}

function grid(headings, rows, numeric) {
  const t = el("table");
  const head = el("tr");
  for (const h of headings) head.appendChild(el("th", h));
  t.appendChild(head);
  for (const row of rows) {
    const tr = el("tr");
    if (row.cls) tr.className = row.cls;
    row.cells.forEach((c, i) => tr.appendChild(el("td", c, numeric[i] ? "n" : "")));
    t.appendChild(tr);
  }
  return t;
}

function seatName(p) {
  let name = p.name;
  if (p.bot) name += " (bot)";
  if (p.away) name += " (away)";
  return name;
}

function drawTable(t) {
  const box = el("div", null, "table");
  box.dataset.table = t.name;
  const title = el("h3");
  title.appendChild(el("span", t.name, "name"));
  title.appendChild(document.createTextNode(" \u2014 "));
  title.appendChild(el("span", t.state, "state state-" + t.state));
  box.appendChild(title);
  box.appendChild(el("p", t.template + ": " + t.rules + " \u00b7 " + t.players.length + " of " + t.seats +
                     " seats \u00b7 " + t.watchers + " watching", "note"));
  const rows = t.standings.map((seat, rank) => {
    const p = t.players[seat];
    return {cls: seat === t.turn ? "turn" : "",
            cells: [rank + 1, seatName(p), p.cash, p.buildings, p.palace ? "yes" : ""]};
  });
  const standings = grid(["#", "Player", "Cash", "Buildings", "Palace"], rows, [true, false, true, true, false]);
  standings.className = "standings";
  box.appendChild(standings);
  return box;
}

function duration(seconds) {
  const s = Math.round(seconds);
  return Math.floor(s / 60) + ":" + String(s % 60).padStart(2, "0");
}

function replace(id, nodes, empty) {
  const box = document.getElementById(id);
  box.replaceChildren(...(nodes.length ? nodes : [el("p", empty, "note")]));
}

function draw(hall) {
  replace("tables", hall.tables.map(drawTable), "No tables open.");
  const games = hall.recentGames.map(g => ({cells: [g.endedAt, g.table, g.winner || "none",
                                                     g.players.join(", "), g.turns, duration(g.seconds)]}));
  replace("games", games.length ? [grid(["Ended (UTC)", "Table", "Winner", "Players", "Turns", "Time"], games,
                                        [false, false, false, false, true, true])] : [], "No games yet.");
  const players = hall.players.map(p => ({cells: [p.name, p.games, p.wins, p.meanTurns.toFixed(1)]}));
  replace("players", players.length ? [grid(["Player", "Games", "Wins", "Mean turns"], players,
                                            [false, true, true, true])] : [], "No records yet.");
  document.body.dataset.updates = String(Number(document.body.dataset.updates) + 1);
  document.getElementById("status").textContent =
    "Updated " + new Date().toLocaleTimeString() + " \u00b7 games finished since the hall started: " +
    hall.counters.gamesFinished;
}

async function poll() {
  try {
    const answer = await fetch("/hall.json", {cache: "no-store"});
    if (!answer.ok) throw new Error("HTTP " + answer.status);
    draw(await answer.json());
  } catch (e) {
    document.getElementById("status").textContent = "The hall does not answer (" + e.message + "); retrying.";
  }
  setTimeout(poll, pollMilliseconds);
}

poll();
)js";

}  // namespace

// Both functions return views of constants with static storage, so the text stays valid for the
// whole program and needs no copy per request.
std::string_view hallPageHtml() { return kHtml; }
// Served as text/javascript; the page loads it deferred, so it runs after the containers it fills
// exist.
std::string_view hallPageScript() { return kScript; }

}  // namespace tolvane::hall
