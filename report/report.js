// SPDX-License-Identifier: GPL-3.0-or-later
// The journal's report: from the journal's rows, per player, the rounds and their share won by
// day and game, mistakes and round lengths over time by game and level, the levels reached and
// the last sitting's rounds. Every text goes into the page as text, never as markup.
"use strict";

var GtnReport = (function () {
  var Games = ["BLIMPOLA", "TANGLEWICK", "GRUMBLINS", "FIZZLETOP", "DEEPWALLOW", "RUMBLEDUM"];
  var Colours = ["#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#8c564b",
                 "#e377c2", "#17becf", "#7f7f7f", "#bcbd22"];

  // The rows as objects, from {columns: [...], rows: [[...], ...]}.
  function objects(table) {
    return table.rows.map(function (row) {
      var o = {};
      table.columns.forEach(function (name, i) { o[name] = row[i]; });
      return o;
    });
  }

  function el(tag, text, cls) {
    var e = document.createElement(tag);
    if (text !== undefined && text !== null) e.textContent = String(text);
    if (cls) e.className = cls;
    return e;
  }

  // "YYYY-MM-DD HH:MM:SS", local time as the journal keeps it, as seconds on a UTC axis, so
  // the charts show the times as they were written.
  function seconds(text) {
    var d = text.slice(0, 10).split("-"), t = (text.slice(11) || "00:00:00").split(":");
    return Date.UTC(+d[0], +d[1] - 1, +d[2], +t[0], +t[1], +t[2]) / 1000;
  }

  function day(text) { return seconds(text.slice(0, 10)); }

  // How a round's level reads: the play, the range and the speed or order chosen.
  function level(r) {
    return [r.play_name, r.range_name, r.speed_name, r.order_name]
      .filter(function (s) { return s; }).join(", ") || "-";
  }

  function percent(part, whole) {
    return whole ? Math.round(100 * part / whole) + "%" : "-";
  }

  function mean(values) {
    if (!values.length) return "-";
    var sum = values.reduce(function (a, b) { return a + b; }, 0);
    return (Math.round(10 * sum / values.length) / 10).toFixed(1);
  }

  function table(headings, rows, cls) {
    var t = el("table", null, cls);
    var head = t.createTHead().insertRow();
    headings.forEach(function (h) { head.appendChild(el("th", h)); });
    var body = t.createTBody();
    rows.forEach(function (row) {
      var tr = body.insertRow();
      row.forEach(function (cell) { tr.appendChild(el("td", cell)); });
    });
    return t;
  }

  function chartWidth(container) {
    return Math.max(320, Math.min(900, (container.clientWidth || 900) - 20));
  }

  // One chart: x values and named series of y values (null where a series has none).
  function chart(container, title, yLabel, xs, series, options) {
    var box = el("figure", null, "chart");
    box.appendChild(el("figcaption", title));
    container.appendChild(box);
    options = options || {};
    var opts = {
      width: chartWidth(container),
      height: 240,
      tzDate: function (ts) { return uPlot.tzDate(new Date(ts * 1000), "Etc/UTC"); },
      scales: {
        // From the data itself, with room either side: uPlot widens a lone x by a thousand days.
        x: { time: true, range: function (u) {
          var room = options.xRoom || 1800;
          return [xs[0] - room, xs[xs.length - 1] + room];
        } },
        y: { range: options.yRange || function (u, min, max) {
          return [0, Math.max(4, Math.ceil((max || 0) * 1.2))];
        } },
      },
      axes: [{}, { label: yLabel }],
      series: [{}].concat(series.map(function (s, i) {
        var one = {
          label: s.label,
          stroke: Colours[i % Colours.length],
          width: options.points ? 0 : 2,
          spanGaps: true,
          points: { show: true, size: 8,
                    fill: Colours[i % Colours.length] },
        };
        if (options.points) one.paths = function () { return null; };
        return one;
      })),
    };
    var data = [xs].concat(series.map(function (s) { return s.values; }));
    new uPlot(opts, data, box);
  }

  // Rounds per day and the share won, one series a game.
  function byDay(container, rounds) {
    var days = [], seen = {};
    rounds.forEach(function (r) {
      var d = day(r.ended);
      if (!seen[d]) { seen[d] = true; days.push(d); }
    });
    days.sort(function (a, b) { return a - b; });
    var games = Games.filter(function (g) { return rounds.some(function (r) { return r.game === g; }); });
    var played = [], share = [];
    games.forEach(function (g) {
      var counts = days.map(function (d) {
        var n = 0, won = 0;
        rounds.forEach(function (r) {
          if (r.game === g && day(r.ended) === d) { n++; if (r.result === "won") won++; }
        });
        return [n, won];
      });
      played.push({ label: g, values: counts.map(function (c) { return c[0]; }) });
      share.push({ label: g, values: counts.map(function (c) {
        return c[0] ? Math.round(100 * c[1] / c[0]) : null; }) });
    });
    chart(container, "Rounds per day, by game", "rounds", days, played, { xRoom: 43200 });
    chart(container, "Share of rounds won per day, by game", "% won", days, share,
          { yRange: [0, 100], xRoom: 43200 });
  }

  // Mistakes and round lengths over time for one game, one series a level.
  function overTime(container, game, rounds) {
    var levels = [];
    rounds.forEach(function (r) { if (levels.indexOf(level(r)) < 0) levels.push(level(r)); });
    var xs = rounds.map(function (r) { return seconds(r.ended); });
    // Rounds ending in the same second share one x; uPlot wants x ascending and distinct.
    for (var i = 1; i < xs.length; i++) if (xs[i] <= xs[i - 1]) xs[i] = xs[i - 1] + 1;
    function series(field) {
      return levels.map(function (l) {
        return { label: l, values: rounds.map(function (r) {
          return level(r) === l ? r[field] : null; }) };
      });
    }
    chart(container, game + ": mistakes per round", "mistakes", xs, series("mistakes"),
          { points: true });
    chart(container, game + ": round length", "seconds", xs, series("seconds"),
          { points: true });
  }

  function summary(rounds) {
    return Games.filter(function (g) { return rounds.some(function (r) { return r.game === g; }); })
      .map(function (g) {
        var mine = rounds.filter(function (r) { return r.game === g; });
        var won = mine.filter(function (r) { return r.result === "won"; }).length;
        return [g, mine.length, won, percent(won, mine.length),
                mean(mine.map(function (r) { return r.mistakes; })),
                mean(mine.map(function (r) { return r.seconds; }))];
      });
  }

  // The levels each game was played at, the rounds at each and the rounds won.
  function levelsReached(rounds) {
    var rows = [], index = {};
    rounds.forEach(function (r) {
      var key = r.game + "\u0000" + level(r);
      if (!(key in index)) {
        index[key] = rows.length;
        rows.push([r.game, level(r), 0, 0, r.ended]);
      }
      var row = rows[index[key]];
      row[2]++;
      if (r.result === "won") row[3]++;
      row[4] = r.ended;
    });
    rows.sort(function (a, b) {
      return Games.indexOf(a[0]) - Games.indexOf(b[0]) || (a[1] < b[1] ? -1 : a[1] > b[1] ? 1 : 0);
    });
    return rows;
  }

  function player(container, name, rounds, scores, sittings) {
    var section = el("section", null, "player");
    section.dataset.player = name;
    container.appendChild(section);
    section.appendChild(el("h2", name));
    section.appendChild(el("p", rounds.length + " rounds in " + sittings.length + " sittings" +
      (rounds.length ? ", from " + rounds[0].ended + " to " + rounds[rounds.length - 1].ended : "")));
    if (rounds.length) {
      section.appendChild(el("h3", "Each game"));
      section.appendChild(table(["Game", "Rounds", "Won", "Share won", "Mistakes a round",
                                 "Seconds a round"], summary(rounds), "summary"));
      byDay(section, rounds);
      Games.forEach(function (g) {
        var mine = rounds.filter(function (r) { return r.game === g; });
        if (mine.length) overTime(section, g, mine);
      });
      section.appendChild(el("h3", "Ranges and speeds reached"));
      section.appendChild(table(["Game", "Level", "Rounds", "Won", "Last played"],
                                levelsReached(rounds), "levels"));
    }
    if (scores.length) {
      section.appendChild(el("h3", "Score records"));
      section.appendChild(table(["Shown", "Game", "Level", "Score"], scores.map(function (s) {
        return [s.shown, s.game, level(s), s.rounds_won + " out of " + s.rounds_played];
      }), "scores"));
    }
    var last = sittings.filter(function (s) {
      return rounds.some(function (r) { return r.sitting === s.id; });
    }).pop();
    if (last) {
      section.appendChild(el("h3", "The last sitting: " + last.started + " to " + last.ended));
      section.appendChild(table(["Ended", "Game", "Level", "Result", "Mistakes", "Seconds"],
        rounds.filter(function (r) { return r.sitting === last.id; }).map(function (r) {
          return [r.ended.slice(11), r.game, level(r), r.result, r.mistakes, r.seconds];
        }), "last-sitting"));
    }
  }

  // Draws the whole report into `container` from the journal's tables.
  function render(container, data) {
    var rounds = objects(data.rounds), scores = objects(data.scores);
    var sittings = objects(data.sittings);
    var names = [];
    sittings.concat(rounds).forEach(function (r) {
      if (names.indexOf(r.player) < 0) names.push(r.player);
    });
    names.sort();
    if (!names.length) container.appendChild(el("p", "The journal has no rounds yet."));
    names.forEach(function (name) {
      function mine(r) { return r.player === name; }
      player(container, name, rounds.filter(mine), scores.filter(mine), sittings.filter(mine));
    });
  }

  return { render: render, level: level, Games: Games };
})();
