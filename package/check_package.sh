#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the Debian package as a school's administrator would meet it: what it holds, its
# desktop entry, its manual page, lintian's verdict, and the program run from an unpacked copy.
set -euo pipefail
deb=${1:?usage: check_package.sh PACKAGE.deb}
fail() { echo "check_package: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The files, and nothing else (no build tree paths, no tests, no tools).
expected="./usr/games/gtn
./usr/share/applications/glimp-torva-nesk.desktop
./usr/share/doc/glimp-torva-nesk/changelog.gz
./usr/share/doc/glimp-torva-nesk/copyright
./usr/share/man/man6/gtn.6.gz"
for size in 16 24 32 48 64 128 256; do
    expected="$expected
./usr/share/icons/hicolor/${size}x${size}/apps/glimp-torva-nesk.png"
done
found=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
if [ "$found" != "$(echo "$expected" | sort)" ]; then
    diff <(echo "$expected" | sort) <(echo "$found") || true
    fail "the package holds other files than expected"
fi
echo "files: $(echo "$found" | wc -l), as expected"

dpkg-deb -f "$deb" Package Version Maintainer Depends Section
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2 libpng libsqlite3; do
    [[ "$depends" == *"$lib"* ]] || fail "Depends does not name $lib: $depends"
done

dpkg -x "$deb" "$scratch/root"
desktop-file-validate --no-hints "$scratch/root/usr/share/applications/glimp-torva-nesk.desktop"
echo "desktop entry: valid"

warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$scratch/root/usr/share/man/man6/gtn.6.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page renders with warnings: $warnings"
echo "manual page: renders without warnings"

gtn="$scratch/root/usr/games/gtn"
[ "$("$gtn" --version)" = "GLIMP-TORVA-NESK v1.5" ] || fail "gtn --version: $("$gtn" --version)"
set +e
"$gtn" --headless --keys="space shot:menu" --shots="$scratch/shots" 2>/dev/null
code=$?
set -e
[ "$code" = 3 ] || fail "the headless run ended with $code, not 3 (script used up)"
grep -q "BLIMPOLA" "$scratch/shots/menu.txt" || fail "the program menu does not list BLIMPOLA"
echo "installed gtn: --version and a headless run to the program menu work"

grep -q "^Exec=/usr/games/gtn$" "$scratch/root/usr/share/applications/glimp-torva-nesk.desktop" ||
    fail "the desktop entry's Exec is not /usr/games/gtn"
grep -q "^License: GPL-3+$" "$scratch/root/usr/share/doc/glimp-torva-nesk/copyright" ||
    fail "the copyright file does not name GPL-3+"

# Every tag lintian has, pedantic ones too; nothing may stand above informational.
if command -v lintian >/dev/null; then
    report=$(lintian --pedantic --display-info "$deb" 2>&1 | grep -v "running with root privileges" || true)
    [ -z "$report" ] && echo "lintian: nothing to report" || echo "$report"
    if echo "$report" | grep -q '^[EW]: '; then fail "lintian reports errors or warnings"; fi
fi
echo "package check passed: $deb"
