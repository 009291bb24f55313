#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Quit mid-tone by close, TERM, INT, HUP; prints ms from the request to the exit, and the code.
# LOOPS=16: under that many busy loops.
. "$(dirname "$0")/env.sh"
busy_loops ${LOOPS:-0}
for how in ${HOWS:-close TERM INT HUP}; do
  for rep in 1 2 3; do
    sleep 0.5  # the last window gone first, so that the next one is found
    "$@" > $RUN/q.out 2> $RUN/q.err &
    pid=$!
    $T/xprobe find GLIMP-TORVA-NESK 5000 > $RUN/win
    sleep 1.2
    for k in space 1 space 1 1; do $T/xprobe key $k 30; sleep 0.5; done
    $T/xprobe key Return 20; sleep 0.05
    t0=$(date +%s%N)
    if [ $how = close ]; then $T/xprobe close $(cat $RUN/win); else kill -$how $pid; fi
    wait $pid; code=$?
    t1=$(date +%s%N)
    echo "$how: $(( (t1 - t0) / 100000 ))e-1 ms exit $code stderr_lines $(wc -l < $RUN/q.err)"
  done
done
stop_busy_loops
