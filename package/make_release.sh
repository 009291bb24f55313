#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# `make release`: dist/ with what a school copies: the Debian package, the RPM, the page as one
# zip (the folder to serve, the single file to open from a share or a USB stick, START-HERE.html),
# the source as a tarball of the commit checked out, and SHA256SUMS of them all.
set -euo pipefail
build=${1:?usage: make_release.sh BUILD_DIR}
cd "$(dirname "$0")/.."
name=glimp-torva-nesk
version=$(sed -n 's/^project(glimp_torva_nesk VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
web=build/web
for file in index.html page.js gtn.js gtn.wasm gtn-file.js; do
    [ -f "$web/$file" ] || { echo "make_release: $web/$file is missing: make web first" >&2; exit 1; }
done
rm -rf dist
mkdir -p dist
(cd "$build" && rm -f deb/*.deb deb/*.rpm && cpack -G DEB >/dev/null && cpack -G RPM >/dev/null)
cp "$build"/deb/*.deb "$build"/deb/*.rpm dist/

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
page=$name-$version-page
mkdir -p "$stage/$page/web"
cp "$web"/* "$stage/$page/web/"
# The single file: the page with each of its scripts and style sheets in line, and after its own
# script the program with its WebAssembly inside, which that script then does not fetch.
inline() {  # FILE: its text, which must not close the element it stands in
    if grep -qiE "</(script|style)" "$web/$1"; then
        echo "make_release: $1 holds </script or </style and cannot stand inside the page" >&2
        exit 1
    fi
    cat "$web/$1"
}
while IFS= read -r line; do
    if [[ "$line" =~ ^\<script\ src=\"([^\"]+)\"\>\</script\>$ ]]; then
        file=${BASH_REMATCH[1]}
        if [ "$file" = page.js ]; then
            echo '<script data-program="inside">'
            inline page.js
            echo '</script>'
            echo '<script>'
            inline gtn-file.js
        else
            echo '<script>'
            inline "$file"
        fi
        echo '</script>'
    elif [[ "$line" =~ ^\<link\ rel=\"stylesheet\"\ href=\"([^\"]+)\"\>$ ]]; then
        echo '<style>'
        inline "${BASH_REMATCH[1]}"
        echo '</style>'
    else
        printf '%s\n' "$line"
    fi
done <"$web/index.html" >"$stage/$page/$name.html"
grep -q 'data-program="inside"' "$stage/$page/$name.html" || { echo "make_release: index.html has no page.js line" >&2; exit 1; }
# The libraries the single file carries take their licences along.
cp "$web"/*-LICENSE.txt "$stage/$page/" 2>/dev/null || true
sed "s/@VERSION@/$version/g" package/START-HERE.html.in >"$stage/$page/START-HERE.html"
cp LICENSE "$stage/$page/"
(cd "$stage" && cmake -E tar cf "$OLDPWD/dist/$page.zip" --format=zip "$page")

git archive --format=tar.gz --prefix="$name-$version/" -o "dist/$name-$version.tar.gz" HEAD
(cd dist && sha256sum -- * >SHA256SUMS)
ls -l dist
