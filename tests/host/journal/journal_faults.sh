#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A journal that cannot be written never stops play: a read-only file, a full disk, another copy
# holding the lock, a corrupt file and a run killed while it writes each cost at most one line on
# standard error, the run ends as it would have, and nothing already written is lost.
# Usage: journal_faults.sh GTN. The read-only and full-disk cases mount a small tmpfs in a mount
# namespace of their own (unshare -m, as root); where that is not allowed they are skipped.
set -u
gtn=${1:?usage: journal_faults.sh GTN}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# BLIMPOLA, Shapes: each "1 esc" is one round left with Esc; then out through the farewell.
rounds_keys() {
    local keys="space 1 space" i
    for ((i = 0; i < $1; i++)); do keys+=" 1 esc"; done
    echo "$keys esc q q q"
}
# Read as it stands, without the write-ahead log's index, which a read-only or full disk
# cannot take.
rounds() {
    sqlite3 "file:$1?immutable=1" "SELECT count(*) FROM rounds" 2>/dev/null || echo "none"
}
# Plays $2 rounds into journal $1: the exit code must be 0 and stderr is kept in $work/err.
play() {
    "$gtn" --headless --journal="$1" --keys="$(rounds_keys "$2")" 2>"$work/err" >/dev/null
    local code=$?
    [ "$code" = 0 ] || fail "$3: exit code $code, not 0 ($(cat "$work/err"))"
}
# The journal lines in $work/err: exactly $1 of them.
lines_are() {
    local n
    n=$(grep -c '^gtn: journal' "$work/err")
    [ "$n" = "$1" ] || fail "$2: $n journal lines on stderr, not $1: $(cat "$work/err")"
}

# ---- The headless runner keeps no journal unless given one ----------------------------------
XDG_DATA_HOME=$work/data HOME=$work/home "$gtn" --headless --keys="$(rounds_keys 2)" >/dev/null 2>&1
[ ! -e "$work/data" ] && [ ! -e "$work/home" ] || fail "the headless runner made a journal of its own"

# ---- The child sees and hears the same with a journal as without ---------------------------
keys="space 1 space 1 enter space enter esc 3 b enter enter esc esc q 3 space 1 a right enter wait:200 esc esc q q q"
"$gtn" --headless --keys="$keys" --trace="$work/plain.trace" --wav="$work/plain.wav" \
    --video="$work/plain.png" >/dev/null 2>&1
"$gtn" --headless --keys="$keys" --trace="$work/kept.trace" --wav="$work/kept.wav" \
    --video="$work/kept.png" --journal="$work/same.sqlite3" --player=Ann >/dev/null 2>&1
for f in trace wav png; do
    cmp -s "$work/plain.$f" "$work/kept.$f" || fail "the journal changed the run's $f"
done
[ "$(rounds "$work/same.sqlite3")" = 3 ] || fail "the same run: $(rounds "$work/same.sqlite3") rounds, not 3"

# ---- A run stopped in a round's closing animation still keeps that round -------------------
# DEEPWALLOW: four torpedoes at four ships; the last key comes some 45 ticks in, and the
# secret ship's reveal and the ships' rise run on for about a hundred more.
"$gtn" --headless --keys="space 5 space 2 a n enter right enter right enter right enter" \
    --journal="$work/stopped.sqlite3" --max-ticks=100 >/dev/null 2>&1
code=$?
[ "$code" = 4 ] || fail "stopped: exit code $code, not 4 (--max-ticks)"
[ "$(rounds "$work/stopped.sqlite3")" = 1 ] || fail "stopped: the round's end was lost"

# ---- Corrupt: moved aside, never overwritten, and a new journal begun ----------------------
j=$work/corrupt.sqlite3
head -c 10000 /dev/urandom >"$j"
cp "$j" "$work/corrupt.orig"
play "$j" 2 corrupt
lines_are 1 corrupt
grep -q "was damaged: kept as $j.corrupt-1, a new journal begun" "$work/err" ||
    fail "corrupt: the line does not say where the file went: $(cat "$work/err")"
cmp -s "$work/corrupt.orig" "$j.corrupt-1" || fail "corrupt: the damaged file was not kept whole"
[ "$(rounds "$j")" = 2 ] || fail "corrupt: the new journal has $(rounds "$j") rounds, not 2"
# A second damaged file finds the first kept copy and leaves it alone.
head -c 10000 /dev/urandom >"$j"
rm -f "$j-wal" "$j-shm"
play "$j" 1 "corrupt again"
cmp -s "$work/corrupt.orig" "$j.corrupt-1" || fail "corrupt again: the first kept copy changed"
[ -f "$j.corrupt-2" ] || fail "corrupt again: no $j.corrupt-2"
# A database whose pages are damaged, not only its header.
j=$work/damaged.sqlite3
play "$j" 30 "damaged, first"
sqlite3 "$j" "PRAGMA wal_checkpoint(TRUNCATE)" >/dev/null
size=$(stat -c %s "$j")
# Every page after the first, where the schema's tables have their roots.
dd if=/dev/urandom of="$j" bs=4096 seek=1 count=$((size / 4096 - 1)) conv=notrunc 2>/dev/null
play "$j" 1 "damaged pages"
lines_are 1 "damaged pages"
[ -f "$j.corrupt-1" ] || fail "damaged pages: the file was not moved aside"

# ---- Locked by another copy: one line however many rounds, play goes on --------------------
j=$work/locked.sqlite3
play "$j" 1 "locked, first"
fifo=$work/locker
mkfifo "$fifo"
sqlite3 "$j" <"$fifo" >"$work/locker.out" 2>&1 &
locker=$!
exec 7>"$fifo"
echo "BEGIN IMMEDIATE; INSERT INTO sittings (player, started, ended, display, palette, options) VALUES ('x','','','','',''); SELECT 'held';" >&7
for _ in $(seq 50); do grep -q held "$work/locker.out" && break; sleep 0.1; done
play "$j" 3 locked
lines_are 1 locked
grep -q "locked by another copy" "$work/err" || fail "locked: the line does not say so: $(cat "$work/err")"
echo "ROLLBACK;" >&7
exec 7>&-
wait "$locker"
[ "$(rounds "$j")" = 1 ] || fail "locked: $(rounds "$j") rounds after the lock, not the first 1"
play "$j" 2 "after the lock"
lines_are 0 "after the lock"
[ "$(rounds "$j")" = 3 ] || fail "after the lock: $(rounds "$j") rounds, not 3"

# ---- Killed with SIGKILL while it writes: nothing written is lost, the file opens clean -----
j=$work/killed.sqlite3
keys=$work/many.keys
rounds_keys 20000 >"$keys"
most=0
for delay in 0.05 0.1 0.2 0.5 1 2; do
    "$gtn" --headless --journal="$j" --keys=@"$keys" >/dev/null 2>"$work/err" &
    pid=$!
    sleep "$delay"
    before=$(sqlite3 "$j" "SELECT count(*) FROM rounds" 2>/dev/null || echo 0)
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    # Killed before its schema was made, the file has no table yet: no round either.
    after=$(sqlite3 "$j" "SELECT count(*) FROM rounds" 2>/dev/null || echo 0)
    [ "$after" -ge "$before" ] || fail "killed after ${delay}s: $before rounds seen, $after after"
    [ "$after" -gt "$most" ] && most=$after
    check=$(sqlite3 "$j" "PRAGMA integrity_check")
    [ "$check" = ok ] || fail "killed after ${delay}s: integrity check says $check"
done
[ "$most" -gt 0 ] || fail "killed: no round was ever written"
play "$j" 1 "after the kills"
lines_are 0 "after the kills"
[ ! -e "$j.corrupt-1" ] || fail "killed: the file was taken for corrupt"

# ---- Read-only and full disks, on a small tmpfs of their own -------------------------------
mkdir -p "$work/probe"
if unshare -m mount -t tmpfs -o size=16k tmpfs "$work/probe" 2>/dev/null; then
    export -f rounds_keys rounds play lines_are fail
    export gtn work
    # Each case runs in its own mount namespace; it prints FAIL lines, counted below.
    disk_case() {
        unshare -m bash -c "$1" 2>&1 | tee "$work/disk.out"
        ! grep -q '^FAIL' "$work/disk.out"
    }
    disk_case '
        failures=0
        mnt=$work/ro; mkdir -p "$mnt"
        mount -t tmpfs -o size=1m tmpfs "$mnt"
        play "$mnt/j.sqlite3" 2 "read-only, first"
        mount -o remount,ro "$mnt"
        play "$mnt/j.sqlite3" 3 read-only
        lines_are 1 read-only
        [ "$(rounds "$mnt/j.sqlite3")" = 2 ] || fail "read-only: the rounds changed"
    ' || failures=$((failures + 1))
    disk_case '
        failures=0
        mnt=$work/full; mkdir -p "$mnt"
        mount -t tmpfs -o size=16k tmpfs "$mnt"
        play "$mnt/j.sqlite3" 3 "full from the start"
        lines_are 1 "full from the start"
        grep -q "disk is full" "$work/err" || fail "full: the line does not say so: $(cat "$work/err")"
    ' || failures=$((failures + 1))
    disk_case '
        failures=0
        mnt=$work/filled; mkdir -p "$mnt"
        mount -t tmpfs -o size=256k tmpfs "$mnt"
        play "$mnt/j.sqlite3" 2 "filled, first"
        dd if=/dev/zero of="$mnt/filler" bs=4k 2>/dev/null
        play "$mnt/j.sqlite3" 200 filled
        lines_are 1 filled
        [ "$(rounds "$mnt/j.sqlite3")" -ge 2 ] || fail "filled: rounds lost"
        [ "$(sqlite3 "file:$mnt/j.sqlite3?immutable=1" "PRAGMA integrity_check")" = ok ] || fail "filled: damaged"
    ' || failures=$((failures + 1))
else
    echo "skipped the read-only and full-disk cases: no mount namespace here"
fi

if [ "$failures" = 0 ]; then
    echo "every fault cost at most one line and play went on"
    exit 0
fi
echo "$failures faults"
exit 1
