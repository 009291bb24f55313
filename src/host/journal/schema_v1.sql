-- The journal's first schema: sittings, the rounds played in them, the score records shown.
-- Times are local, "YYYY-MM-DD HH:MM:SS". Names are kept as given.
CREATE TABLE sittings (
    id INTEGER PRIMARY KEY,
    player TEXT NOT NULL,
    started TEXT NOT NULL,
    ended TEXT NOT NULL,
    display TEXT NOT NULL,
    palette TEXT NOT NULL,
    options TEXT NOT NULL
);
CREATE TABLE rounds (
    id INTEGER PRIMARY KEY,
    sitting INTEGER NOT NULL REFERENCES sittings (id) ON DELETE CASCADE,
    player TEXT NOT NULL,
    ended TEXT NOT NULL,
    game TEXT NOT NULL,
    play_type INTEGER NOT NULL,
    play_name TEXT NOT NULL,
    range_choice INTEGER NOT NULL,
    range_name TEXT NOT NULL,
    speed_level INTEGER NOT NULL,
    speed_name TEXT NOT NULL,
    order_type INTEGER NOT NULL,
    order_name TEXT NOT NULL,
    scoring INTEGER NOT NULL CHECK (scoring IN (0, 5, 10)),
    result TEXT NOT NULL CHECK (result IN ('won', 'lost', 'time up', 'left')),
    mistakes INTEGER NOT NULL,
    seconds REAL NOT NULL
);
CREATE TABLE score_records (
    id INTEGER PRIMARY KEY,
    sitting INTEGER NOT NULL REFERENCES sittings (id) ON DELETE CASCADE,
    player TEXT NOT NULL,
    shown TEXT NOT NULL,
    game TEXT NOT NULL,
    play_type INTEGER NOT NULL,
    play_name TEXT NOT NULL,
    range_choice INTEGER NOT NULL,
    range_name TEXT NOT NULL,
    speed_level INTEGER NOT NULL,
    speed_name TEXT NOT NULL,
    order_type INTEGER NOT NULL,
    order_name TEXT NOT NULL,
    scoring INTEGER NOT NULL,
    rounds_won INTEGER NOT NULL,
    rounds_played INTEGER NOT NULL
);
CREATE INDEX rounds_by_player ON rounds (player, ended);
CREATE INDEX score_records_by_player ON score_records (player, shown);
CREATE INDEX sittings_by_player ON sittings (player, started);
