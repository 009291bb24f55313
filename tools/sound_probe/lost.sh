#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
T=$(cd "$(dirname "$0")" && pwd)
RUN=${RUN:-/tmp/sound_probe}  # the private X server and sound server live here
export DISPLAY=${DISPLAY:-:130} PULSE_SERVER=unix:$RUN/native
"$@" > $RUN/q.out 2> $RUN/q.err &
pid=$!
$T/xprobe find GLIMP-TORVA-NESK 5000 > $RUN/win
sleep 1.2
for k in space 1 space 1 1; do $T/xprobe key $k 30; sleep 0.5; done
$T/xprobe key Return 20; sleep 0.08
t0=$(date +%s%N)
kill -9 $(cat $RUN/xvfb.pid)
wait $pid; code=$?
t1=$(date +%s%N)
echo "display lost: gone after $(( (t1 - t0) / 100000 ))e-1 ms, exit $code, stderr:"; cat $RUN/q.err
(Xvfb :130 -screen 0 1280x1024x24 > $RUN/xvfb.log 2>&1 & echo $! > $RUN/xvfb.pid)
sleep 1
