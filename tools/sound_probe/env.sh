# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the probes: where the private X server and sound server live. RUN (the run folder)
# and DISP (the X display) may be set to keep several sets of probes apart.
T=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export RUN=${RUN:-/tmp/sound_probe}
export DISP=${DISP:-:130}
export DISPLAY=$DISP PULSE_SERVER=unix:$RUN/native
mkdir -p "$RUN"
# busy_loops N starts N loops that keep a processor each busy; stop_busy_loops ends them.
busy_loops() { busy_pids=(); for i in $(seq "$1"); do (while :; do :; done) & busy_pids+=($!); done; }
stop_busy_loops() { for p in "${busy_pids[@]}"; do kill $p; done; }
