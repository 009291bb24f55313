#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks each file of the release folder as a school would take it: the checksums, the Debian
# package installed into a scratch root and removed again, the RPM's files and licence and its
# program run, the page's zip unpacked and its single file opened from file:// in headless
# Chromium, and the source tarball built and its program run.
set -euo pipefail
dist=$(cd "${1:?usage: check_release.sh DIST}" && pwd)
cd "$(dirname "$0")/.."
fail() { echo "check_release: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
version=$(sed -n 's/^project(glimp_torva_nesk VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
want="GLIMP-TORVA-NESK v$version"

(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match"
[ "$(wc -l <"$dist/SHA256SUMS")" = 4 ] || fail "SHA256SUMS does not name the four files"
echo "SHA256SUMS: the four files match"

# The Debian package: what package/check_package.sh checks (its files with dpkg-deb -c, the
# desktop entry, the manual page, lintian, the program run), then installed with dpkg into an
# empty root of its own and removed again.
deb=$(ls "$dist"/*.deb)
package/check_package.sh "$deb" >/dev/null
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# Its libraries are the machine's own, not in the scratch root: dpkg is told to go on without.
dpkg --root="$root" --force-depends --force-script-chrootless --force-not-root -i "$deb" \
    >/dev/null 2>"$scratch/dpkg.err" || { cat "$scratch/dpkg.err"; fail "dpkg -i"; }
[ "$("$root/usr/games/gtn" --version)" = "$want" ] || fail "the installed gtn --version"
dpkg --root="$root" --force-script-chrootless --force-not-root -r glimp-torva-nesk >/dev/null
left=$(find "$root" -path "$root/var" -prune -o -type f -print | wc -l)
[ "$left" = 0 ] || fail "removing the package left $left files"
echo "deb: installed into a scratch root, runs, removed without a trace"

# The RPM: its files, its licence, and its program unpacked and run.
rpm=$(ls "$dist"/*.rpm)
rpm -qlp "$rpm" >"$scratch/rpm.list" 2>/dev/null
grep -qx /usr/bin/gtn "$scratch/rpm.list" || fail "the RPM has no /usr/bin/gtn"
[ "$(rpm -qp --queryformat '%{LICENSE}' "$rpm" 2>/dev/null)" = "GPL-3.0-or-later" ] ||
    fail "the RPM's License field"
mkdir "$scratch/rpm"
rpm2archive - <"$rpm" | tar xzf - -C "$scratch/rpm"
[ "$("$scratch/rpm/usr/bin/gtn" --version)" = "$want" ] || fail "the RPM's gtn --version"
grep -q "^Exec=/usr/bin/gtn$" "$scratch/rpm/usr/share/applications/glimp-torva-nesk.desktop" ||
    fail "the RPM's desktop entry does not start /usr/bin/gtn"
echo "rpm: $(wc -l <"$scratch/rpm.list") files, License GPL-3.0-or-later, its gtn runs"

# The page: the served folder, the single file, START-HERE.html.
zip=$(ls "$dist"/*-page.zip)
(cd "$scratch" && cmake -E tar xf "$zip")
page=$scratch/glimp-torva-nesk-$version-page
for file in START-HERE.html glimp-torva-nesk.html LICENSE uPlot-LICENSE.txt sql.js-LICENSE.txt \
            web/index.html web/page.js web/gtn.js web/gtn.wasm web/gtn-file.js; do
    [ -f "$page/$file" ] || fail "the page's zip has no $file"
done
grep -q 'href="glimp-torva-nesk.html"' "$page/START-HERE.html" || fail "START-HERE.html does not link the page"
node tests/web/single_file_test.mjs "$page/glimp-torva-nesk.html"

# The source: it builds, and its program runs.
tar xzf "$dist/glimp-torva-nesk-$version.tar.gz" -C "$scratch"
src=$scratch/glimp-torva-nesk-$version
[ -f "$src/LICENSE" ] && [ -f "$src/CMakeLists.txt" ] || fail "the tarball has no LICENSE or CMakeLists.txt"
# The report's libraries come from npm at the versions of the tarball's lock file.
make -C "$src" --no-print-directory report-deps >/dev/null
cmake -S "$src" -B "$scratch/src-build" -DCMAKE_BUILD_TYPE=Release -DGTN_TESTS=OFF -DGTN_BENCH=OFF >/dev/null
cmake --build "$scratch/src-build" -j "${JOBS:-8}" --target gtn >/dev/null
[ "$("$scratch/src-build/gtn" --version)" = "$want" ] || fail "gtn built from the tarball"
echo "source: builds from the tarball, and its gtn runs"
echo "release check passed: $dist"
