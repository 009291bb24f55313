#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Kiosk mode, headless: Q at the title and at the program menu bring the title back, the program
# goes on after it, and the ways out the README names (the window's close, Ctrl+Alt+Q) end it.
gtn=$1
fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The title screen opens graphics with a blue background: mode 4, then "palette 1 0".
titles() { grep -c " palette 1 0$" "$1"; }

run() {  # name, then gtn's arguments; sets code
    local name=$1
    shift
    timeout 60 "$gtn" --headless --trace="$work/$name.trace" --shots="$work/$name" "$@" \
        >"$work/$name.out" 2>"$work/$name.err"
    code=$?
}

expect() {  # what, wanted, got
    if [ "$2" != "$3" ]; then echo "$1: $3, not $2"; fail=1; fi
}

# Q at the program menu, then Q at the title: the farewell, then the title once more, where the
# child goes on to the program menu; Ctrl+Alt+Q then ends the run (the last Space is never typed).
run kiosk --kiosk --keys="space q Q wait:60 space shot:menu ctrl+alt+q space"
expect "kiosk: exit code" 0 "$code"
expect "kiosk: title screens" 3 "$(titles "$work/kiosk.trace")"
grep -q "PROGRAM MENU" "$work/kiosk/menu.txt" || { echo "kiosk: no program menu after the title came back"; fail=1; }
expect "kiosk: ended by the host" "end" "$(grep -o ' end$' "$work/kiosk.trace" | tr -d ' ')"
expect "kiosk: lines on standard error" 0 "$(wc -l <"$work/kiosk.err")"

# The window's close ends it as well, on the title screen that came back.
run close --kiosk --keys="Q wait:60 close space"
expect "kiosk close: exit code" 0 "$code"
expect "kiosk close: title screens" 2 "$(titles "$work/close.trace")"

# Q at the title several times: it comes back every time.
run again --kiosk --keys="Q wait:60 Q wait:60 Q wait:60 ctrl+alt+q"
expect "kiosk Q three times: title screens" 4 "$(titles "$work/again.trace")"

# Without kiosk the same Q at the title ends the program through its farewell.
run plain --keys="space q Q wait:60 space ctrl+alt+q"
expect "no kiosk: exit code" 0 "$code"
expect "no kiosk: title screens" 2 "$(titles "$work/plain.trace")"
grep -q " end$" "$work/plain.trace" && { echo "no kiosk: the program did not end itself"; fail=1; }
# Ctrl+Alt+Q ends a run without kiosk too.
run chord --keys="space ctrl+alt+q space"
expect "no kiosk, Ctrl+Alt+Q: exit code" 0 "$code"

# A run that never opens its screen is not started again: the usage text, a display it cannot use.
run usage --kiosk /9
expect "kiosk with a bad parameter: exit code" 0 "$code"
expect "kiosk with a bad parameter: usage texts" 1 "$(grep -c "Command format" "$work/usage.out")"
run mda --kiosk --display=mda
expect "kiosk on a display it cannot use: exit code" 0 "$code"
exit $fail
