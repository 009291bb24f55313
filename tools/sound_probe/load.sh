#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# 27 s of BLIMPOLA shots under LOOPS (16) busy loops, counting dropouts at the sound server.
. "$(dirname "$0")/env.sh"
$T/start_blimpola.sh "$@" || exit 1
busy_loops ${LOOPS:-16}
$T/keysound gaps 27 > $RUN/gaps.out 2> $RUN/gaps.err &
rec=$!
for i in $(seq 25); do $T/xprobe key Return 30; sleep 1; done
wait $rec
stop_busy_loops
pactl list sink-inputs | grep -E "Latency"; kill $(cat $RUN/gtn.pid)
cat $RUN/gaps.out $RUN/gaps.err
