#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# `make install PREFIX=~/.local` as a Debian user meets it, in a scratch home made from
# /etc/skel: after a new login `gtn` is on the PATH, the menu entry's Exec starts the program,
# and `make uninstall` leaves the prefix as it was. Any earlier install's lists are kept aside.
set -euo pipefail
preset=${1:-default}
cd "$(dirname "$0")/.."
build=build/$preset
fail() { echo "check_install: $*" >&2; exit 1; }
home=$(mktemp -d)
keep=$(mktemp -d)
for list in install_manifest.txt install_made_dirs.txt; do
    [ -e "$build/$list" ] && mv "$build/$list" "$keep/"
done
restore() {
    rm -f "$build/install_manifest.txt" "$build/install_made_dirs.txt"
    mv "$keep"/* "$build/" 2>/dev/null || true
    rm -rf "$home" "$keep"
}
trap restore EXIT
cp -r /etc/skel/. "$home/"
# Something of the user's own already in the prefix, which must stay.
mkdir -p "$home/.local/share/applications"
echo "[Desktop Entry]" >"$home/.local/share/applications/theirs.desktop"
before=$(cd "$home" && find . | sort)

make --no-print-directory install PRESET="$preset" PREFIX="$home/.local" >/dev/null
# A Debian user's login: the PATH of /etc/profile and ~/.profile, nothing of this shell's.
as_user() { env -i HOME="$home" TERM=dumb bash -l -c "$1"; }
found=$(as_user 'command -v gtn') || fail "gtn is not on the PATH after a login"
[ "$found" = "$home/.local/bin/gtn" ] || fail "gtn on the PATH is $found"
[ "$(as_user 'gtn --version')" = "GLIMP-TORVA-NESK v1.5" ] || fail "gtn --version"
echo "gtn on a new login's PATH: $found, --version works"
file "$found" | grep -q ", stripped" || fail "the installed gtn is not stripped"

entry="$home/.local/share/applications/glimp-torva-nesk.desktop"
desktop-file-validate --no-hints "$entry"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ -x "$exec_line" ] || fail "the entry's Exec '$exec_line' is not the program"
# Started as the menu starts it: without the login's PATH.
[ "$(env -i "$exec_line" --version)" = "GLIMP-TORVA-NESK v1.5" ] || fail "the entry's Exec does not start"
echo "menu entry: Exec=$exec_line starts the program"
[ -f "$home/.local/share/man/man6/gtn.6.gz" ] || fail "no manual page"

make --no-print-directory uninstall PRESET="$preset" >/dev/null
after=$(cd "$home" && find . | sort)
if [ "$before" != "$after" ]; then
    diff <(echo "$before") <(echo "$after") || true
    fail "make uninstall did not leave the home as it was"
fi
echo "make uninstall: the prefix is as it was"
