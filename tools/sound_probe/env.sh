# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the probes: where the private X server and sound server live. RUN (the run folder)
# and DISP (the X display) may be set to keep several sets of probes apart.
T=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export RUN=${RUN:-/tmp/sound_probe}
export DISP=${DISP:-:130}
export DISPLAY=$DISP PULSE_SERVER=unix:$RUN/native
mkdir -p "$RUN"
