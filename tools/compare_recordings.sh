#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs each game on CGA and Hercules through two gtn binaries with the same key scripts and
# compares what they record: every frame's and shot's decoded pixels, the frame list, the trace,
# the WAV and the video. Usage: compare_recordings.sh OLD_GTN NEW_GTN PNG_DIGEST WORK_DIR [TOKENS]
set -u
old=$(realpath "$1") new=$(realpath "$2") digest=$(realpath "$3") work=$4 tokens=${5:-400}
keys=(space enter up down left right 1 2 3 4 5 , . f1 f2 f3 f4 f5 f6 f7 f8 f9 f10 wait:2 wait:9
      wait:30 down:lshift up:lshift down:rshift up:rshift enter space space enter)
status=0
for display in cga hercules; do
    for game in 1 2 3 4 5 6; do
        case_dir=$work/$display-$game
        rm -rf "$case_dir" && mkdir -p "$case_dir"
        RANDOM=$game
        script="space $game"
        for ((i = 0; i < tokens; ++i)); do
            script+=" ${keys[RANDOM % ${#keys[@]}]}"
            ((i % 40 == 39)) && script+=" shot:s$i"
        done
        echo "$script" > "$case_dir/keys.txt"
        for side in old new; do
            bin=${!side}
            out=$case_dir/$side
            mkdir -p "$out"
            "$bin" --headless --display=$display --keys=@"$case_dir/keys.txt" --max-ticks=30000 \
                --frames="$out/frames" --shots="$out/shots" --trace="$out/trace.txt" \
                --wav="$out/sound.wav" --video="$out/video.png" 2>"$out/stderr.txt"
            echo $? > "$out/rc"
            (cd "$out" && "$digest" frames/*.png shots/*.png > digests.txt)
        done
        verdict=same
        for f in rc stderr.txt digests.txt frames/frames.txt trace.txt sound.wav video.png; do
            if ! cmp -s "$case_dir/old/$f" "$case_dir/new/$f"; then
                verdict="DIFFERENT ($f)"
                status=1
                break
            fi
        done
        frames=$(wc -l < "$case_dir/new/frames/frames.txt")
        shots=$(ls "$case_dir/new/shots" | wc -l)
        echo "$display game $game: $frames frames, $shots shots, rc $(cat "$case_dir/new/rc"): $verdict"
    done
done
exit $status
