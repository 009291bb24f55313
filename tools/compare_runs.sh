#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Plays a scripted round of each of the six games with two gtn binaries and compares every
# presented frame and the traces byte for byte; exits 1 naming the first difference.
#
#   tools/compare_runs.sh BASE_GTN NEW_GTN
#
# COMPARE_KEEP=DIR keeps the runs in DIR.
# Each round runs on CGA with palette 0 (scoring out of five), on CGA with palette 1 (out of
# ten) and on Hercules.
set -u

if [ $# -ne 2 ]; then
    echo "usage: $0 BASE_GTN NEW_GTN" >&2
    exit 2
fi
base_gtn=$1
new_gtn=$2
for gtn in "$base_gtn" "$new_gtn"; do
    if [ ! -x "$gtn" ]; then
        echo "$0: $gtn is not an executable" >&2
        exit 2
    fi
done

# COMPARE_KEEP=DIR keeps the runs in DIR to look at; otherwise they go in a temporary folder.
if [ -n "${COMPARE_KEEP:-}" ]; then
    work=$COMPARE_KEEP
    rm -rf "$work/base" "$work/new"
    mkdir -p "$work"
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi

# repeat N TEXT: TEXT N times, separated by spaces.
repeat()
{
    n=$1
    shift
    out=""
    while [ "$n" -gt 0 ]; do
        out="$out $*"
        n=$((n - 1))
    done
    echo "$out"
}

# The menus up to the round, then the round's keys. The rounds hit and miss, so the sounds of
# both are heard; each ends by letting the program run on until the script is used up. Each game
# plays twice: its first type of play, and a second with other items (numbers, dominoes).
blimpola_a="space 1 space 1 $(repeat 20 enter wait:30 space wait:4) wait:200"
blimpola_b="space 1 space 4 d $(repeat 10 space wait:4 enter wait:30) wait:100"
tanglewick_a="space 2 space 1 $(repeat 12 enter wait:30 space wait:4) \
$(repeat 12 space wait:4 space wait:4 enter wait:30) wait:200"
tanglewick_b="space 2 space 3 e $(repeat 10 space wait:4 enter wait:30) wait:100"
grumblins_a="space 3 space 1 a $(repeat 16 up wait:12 right wait:3) \
$(repeat 10 left wait:3 up wait:12) wait:400"
grumblins_b="space 3 space 4 e $(repeat 12 right wait:2 enter wait:10) wait:200"
fizzletop_a="space 4 space 1 1 $(repeat 12 , wait:25 right wait:3 . wait:25) \
$(repeat 6 down:lshift wait:2 up:lshift wait:25) wait:400"
fizzletop_b="space 4 space 0 2 c $(repeat 8 . wait:25 space wait:3 , wait:25) \
$(repeat 4 down:rshift wait:2 up:rshift wait:25) wait:100"
deepwallow_a="space 5 space 1 n $(repeat 3 right wait:3 right wait:3 up wait:60) \
$(repeat 4 left wait:3 up wait:60) wait:300"
deepwallow_b="space 5 space 2 c r $(repeat 6 space wait:3 enter wait:60) wait:300"
rumbledum_a="space 6 space 1 f3 wait:20 f10 wait:20 f5 wait:20 f2 wait:20 f7 wait:20 f4 wait:20 \
f9 wait:20 f6 wait:20 f8 wait:20 f1 wait:20 f10 wait:20 f3 wait:20 wait:200"
rumbledum_b="space 6 space 2 c f10 wait:20 f2 wait:20 f6 wait:20 f9 wait:20 f4 wait:20 f8 wait:20 \
f3 wait:20 f10 wait:20 f5 wait:20 f7 wait:20 wait:200"

# run GTN DIR NAME ARGS... KEYS: one headless run into DIR/NAME, stopped after 2000 ticks at
# the latest (a game that polls the keyboard does not wait for a key when the script is used up).
run()
{
    gtn=$1
    dir=$2/$3
    shift 3
    mkdir -p "$dir/frames"
    "$gtn" "$@" --max-ticks=2000 --frames="$dir/frames" --trace="$dir/trace.txt" >"$dir/out.txt" 2>&1
    echo "exit $?" >>"$dir/out.txt"
}

failed=0
count=0
for game in blimpola_a blimpola_b tanglewick_a tanglewick_b grumblins_a grumblins_b \
    fizzletop_a fizzletop_b deepwallow_a deepwallow_b rumbledum_a rumbledum_b; do
    eval "keys=\$$game"
    for setting in cga0 cga1 hercules; do
        case $setting in
            cga0) args="/0V --display=cga" ;;
            cga1) args="/1X --display=cga" ;;
            hercules) args="--display=hercules" ;;
        esac
        name=$game-$setting
        # shellcheck disable=SC2086
        run "$base_gtn" "$work/base" "$name" $args --headless --keys="$keys" &
        # shellcheck disable=SC2086
        run "$new_gtn" "$work/new" "$name" $args --headless --keys="$keys"
        wait
        frames=$(ls "$work/base/$name/frames" | wc -l)
        count=$((count + 1))
        if ! diff -r -q "$work/base/$name" "$work/new/$name" >"$work/diff.txt"; then
            echo "DIFFERENT: $name ($frames frames in the base run)"
            head -n 1 "$work/diff.txt"
            failed=1
            break 2
        fi
        echo "same: $name ($frames frames, $(wc -l <"$work/base/$name/trace.txt") trace lines," \
            "$(tail -n 1 "$work/base/$name/out.txt"))"
    done
done

if [ "$failed" -ne 0 ]; then
    exit 1
fi
echo "all $count runs byte-identical"
