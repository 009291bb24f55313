#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts gtn in the window on :130 with the private sound server and goes into BLIMPOLA.
export DISPLAY=${DISPLAY:-:130} PULSE_SERVER=unix:$RUN/native
T=$(cd "$(dirname "$0")" && pwd)
RUN=${RUN:-/tmp/sound_probe}  # the private X server and sound server live here
"$@" > $RUN/gtn.out 2> $RUN/gtn.err &
echo $! > $RUN/gtn.pid
$T/xprobe find GLIMP-TORVA-NESK 5000 > $RUN/win || exit 1
sleep 1.5
for k in space 1 space 1 1; do $T/xprobe key $k 30; sleep 0.6; done
sleep 1
