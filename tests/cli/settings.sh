#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The settings files as gtn meets them: the user's file under $XDG_CONFIG_HOME (or ~/.config),
# --settings saying what is in force and where from, and a bad line costing one line of
# standard error while the window still starts with the other settings.
gtn=$1
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp:print_suppressions=0"
fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config/glimp-torva-nesk" "$work/home/.config/glimp-torva-nesk"
user="$work/config/glimp-torva-nesk/settings.toml"
printf 'display = "cga"\nvolume = 400\nmute = true\n' >"$user"

check() {  # what, then a grep pattern the file named last must hold
    local what=$1 pattern=$2 file=$3
    grep -qE "$pattern" "$file" || { echo "$what: no /$pattern/ in:"; cat "$file"; fail=1; }
}

XDG_CONFIG_HOME="$work/config" "$gtn" --settings --mute=false >"$work/out" 2>"$work/err"
[ $? = 0 ] || { echo "--settings: exit code not 0"; fail=1; }
check "--settings" "^display = \"cga\" +# $user:1$" "$work/out"
check "--settings" "^mute = false +# the command line$" "$work/out"
check "--settings" "^volume = 70 +# default$" "$work/out"
check "--settings" "/etc/glimp-torva-nesk/settings.toml" "$work/out"
[ "$(wc -l <"$work/err")" = 1 ] || { echo "--settings: not one line on standard error:"; cat "$work/err"; fail=1; }
check "the bad line" "^gtn: $user:2: volume: 400 is not a value it takes" "$work/err"

# Without XDG_CONFIG_HOME the file is the one in ~/.config.
printf 'scale = 5\n' >"$work/home/.config/glimp-torva-nesk/settings.toml"
env -u XDG_CONFIG_HOME HOME="$work/home" "$gtn" --settings >"$work/out2"
check "~/.config" "^scale = 5 +# $work/home/.config/glimp-torva-nesk/settings.toml:1$" "$work/out2"

# The window starts with the bad line in its settings: still running a second later, and a
# signal ends it with code 0.
XDG_CONFIG_HOME="$work/config" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    "$gtn" >/dev/null 2>"$work/err3" &
pid=$!
sleep 1
if kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid"
    wait "$pid"
    code=$?
    [ "$code" = 0 ] || { echo "the window run ended with $code after the signal, not 0"; fail=1; }
else
    wait "$pid"
    echo "the window run did not start: it ended with $? at once"; cat "$work/err3"; fail=1
fi
[ "$(wc -l <"$work/err3")" = 1 ] || { echo "window run: not one line on standard error:"; cat "$work/err3"; fail=1; }
exit $fail
