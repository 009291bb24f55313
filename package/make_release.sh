#!/usr/bin/env bash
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
cp "$web"/{index.html,page.js,gtn.js,gtn.wasm,gtn-file.js} "$stage/$page/web/"
# The single file: the page with its script and the program, WebAssembly inside, in line.
for file in page.js gtn-file.js; do
    if grep -qi "</script" "$web/$file"; then
        echo "make_release: $file holds </script and cannot stand inside the page" >&2
        exit 1
    fi
done
awk -v page_js="$web/page.js" -v program_js="$web/gtn-file.js" '
    /<script src="page.js"><\/script>/ {
        print "<script data-program=\"inside\">"
        while ((getline line < page_js) > 0) print line
        print "</script>"
        print "<script>"
        while ((getline line < program_js) > 0) print line
        print "</script>"
        next
    }
    { print }' "$web/index.html" >"$stage/$page/$name.html"
grep -q 'data-program="inside"' "$stage/$page/$name.html" || { echo "make_release: index.html has no page.js line" >&2; exit 1; }
sed "s/@VERSION@/$version/g" package/START-HERE.html.in >"$stage/$page/START-HERE.html"
cp LICENSE "$stage/$page/"
(cd "$stage" && cmake -E tar cf "$OLDPWD/dist/$page.zip" --format=zip "$page")

git archive --format=tar.gz --prefix="$name-$version/" -o "dist/$name-$version.tar.gz" HEAD
(cd dist && sha256sum -- * >SHA256SUMS)
ls -l dist
