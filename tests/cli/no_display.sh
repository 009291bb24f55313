#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Without a window system: the texts written before the first video mode change still come
# out, with exit code 0; a run that needs a window says so in one line and exits 1.
gtn=$1
# Sanitizer builds: leaks of the system libraries SDL starts are not ours.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp:print_suppressions=0"
fail=0
out=$(mktemp) err=$(mktemp)
# The journal the window keeps goes to a folder of the test's own, not the user's.
export XDG_DATA_HOME=$(mktemp -d)
trap 'rm -f "$out" "$err"; rm -rf "$XDG_DATA_HOME"' EXIT

run() {
    env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:4242 SDL_AUDIODRIVER=dummy \
        "$gtn" "$@" >"$out" 2>"$err" </dev/null
}

# No window system named at all.
run_unset() {
    env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u DISPLAY SDL_AUDIODRIVER=dummy \
        "$gtn" "$@" >"$out" 2>"$err" </dev/null
}

expect() {  # what, exit code wanted, got, text wanted on stdout, lines wanted on stderr
    local what=$1 want=$2 got=$3 text=$4 lines=$5
    if [ "$got" != "$want" ]; then echo "$what: exit $got, not $want"; fail=1; fi
    if [ -n "$text" ] && ! grep -q "$text" "$out"; then
        echo "$what: no \"$text\" on standard output:"; cat "$out"; fail=1
    fi
    if [ "$(wc -l <"$err")" != "$lines" ]; then
        echo "$what: $(wc -l <"$err") lines on standard error, not $lines:"; cat "$err"; fail=1
    fi
}

run /2
expect "gtn /2" 0 $? "Command format: GTN" 0
run --display=mda
expect "gtn --display=mda" 0 $? "Graphics  card  not  present" 0
run
expect "gtn" 1 $? "" 1
grep -q "^gtn: no display can be opened (no X server answers at DISPLAY=:4242); gtn --headless runs without a display$" "$err" ||
    { echo "gtn: not the no-X-server line:"; cat "$err"; fail=1; }
run_unset
expect "gtn without DISPLAY" 1 $? "" 1
grep -q "^gtn: no display can be opened (no DISPLAY or WAYLAND_DISPLAY set); gtn --headless runs without a display$" "$err" ||
    { echo "gtn without DISPLAY: not the no-display line:"; cat "$err"; fail=1; }
exit $fail
