#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts gtn in the window on $DISP with the private sound server and goes into BLIMPOLA.
. "$(dirname "$0")/env.sh"
"$@" > $RUN/gtn.out 2> $RUN/gtn.err &
echo $! > $RUN/gtn.pid
$T/xprobe find GLIMP-TORVA-NESK 5000 > $RUN/win || exit 1
sleep 1.5
for k in space 1 space 1 1; do $T/xprobe key $k 30; sleep 0.6; done
sleep 1
