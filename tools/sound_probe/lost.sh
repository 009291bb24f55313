#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The X server killed with -9 mid-tone: ms until gtn is gone, its code and its line; then the
# X server is started again (its stale lock and socket cleared first).
. "$(dirname "$0")/env.sh"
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
$T/servers.sh x
