#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Where ALSA finds no sound card, the window still opens and the speaker plays silently, with
# none of the sound library's complaints on standard error; SIGTERM then ends the run with 0.
gtn=$1
# Sanitizer builds: leaks of the system libraries SDL starts are not ours.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp:print_suppressions=0"
err=$(mktemp)
# The journal the window keeps goes to a folder of the test's own, not the user's.
export XDG_DATA_HOME=$(mktemp -d)
trap 'rm -f "$err"; rm -rf "$XDG_DATA_HOME"' EXIT
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=alsa timeout --preserve-status -s TERM 3 "$gtn" >/dev/null 2>"$err" </dev/null
code=$?
fail=0
if [ "$code" != 0 ]; then echo "exit $code, not 0"; fail=1; fi
if [ -s "$err" ]; then echo "standard error:"; cat "$err"; fail=1; fi
# The window keeps its journal in the user's data folder.
[ -f "$XDG_DATA_HOME/glimp-torva-nesk/journal.sqlite3" ] || { echo "no journal in XDG_DATA_HOME"; fail=1; }
exit $fail
