#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a file of src/ includes a folder above its own, one game includes another, or a
# host's file sits in the wrong host folder.
# The floors, ground first: a folder may include only itself and the folders before it.
# host/ holds what every host shares; its sub-folders are the hosts, and a host's folder
# includes host/ and platform/, never another host's folder. The outside libraries belong to
# one host each: SDL and toml++ (the settings files) to the window, libpng to the headless runner, emscripten to the page.
# host/journal/ is no host but what the native hosts share beside host/: the window and the
# runner may include it, the page (whose build has no SQLite) and the shared host/ may not, and
# it alone includes <sqlite3.h>.
set -u
order=(platform host common drawing score games frame shell)
hosts=(window headless page)
native_shared=journal
native_hosts=(window headless)
declare -A library_host=([SDL.h]=window [SDL2/SDL.h]=window [toml++/toml.h]=window
                         [png.h]=headless
                         [emscripten.h]=page [emscripten/html5.h]=page [sqlite3.h]=journal)
src=${1:?usage: check_layers.sh SRC_DIR}
rank() {
    local i
    for i in "${!order[@]}"; do [ "${order[$i]}" = "$1" ] && { echo "$i"; return; }; done
    echo -1
}
bad=0
while IFS= read -r -d '' file; do
    rel=${file#"$src"/}
    mine=${rel%%/*}
    [ "$mine" = "$rel" ] && continue  # main.cpp stands above every floor
    my_rank=$(rank "$mine")
    if [ "$my_rank" -lt 0 ]; then
        echo "$rel: folder $mine/ has no floor in the order"
        bad=1
        continue
    fi
    my_host=""
    if [ "$mine" = host ]; then
        sub=$(echo "$rel" | cut -d/ -f2)
        [ "$sub" != "${rel#host/}" ] && my_host=$sub
        if [ -n "$my_host" ] && [ "$my_host" != "$native_shared" ] &&
            [[ " ${hosts[*]} " != *" $my_host "* ]]; then
            echo "$rel: host/$my_host/ is not a host folder (${hosts[*]}) nor host/$native_shared/"
            bad=1
        fi
    fi
    while IFS= read -r library; do
        owner=${library_host[$library]:-}
        if [ -n "$owner" ] && [ "$mine" != host -o "$my_host" != "$owner" ]; then
            echo "$rel includes <$library>: only host/$owner/ may use it"
            bad=1
        fi
    done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+<([^>]+)>.*/\1/p' "$file")
    while IFS= read -r included; do
        folder=${included%%/*}
        if [ "$folder" = host ] && [ "$mine" = host ]; then
            other=$(echo "$included" | cut -d/ -f2)
            if [ "$other" = "$native_shared" ] && [ "$other" != "$my_host" ]; then
                if [[ " ${native_hosts[*]} " != *" $my_host "* ]]; then
                    echo "$rel includes $included: only the native hosts (${native_hosts[*]}) use host/$native_shared/"
                    bad=1
                fi
            elif [ "$other" != "${included#host/}" ] && [ "$other" != "$my_host" ]; then
                if [ -z "$my_host" ]; then
                    echo "$rel includes $included: the shared host/ includes no host's folder"
                else
                    echo "$rel includes $included: one host includes another host's folder"
                fi
                bad=1
            fi
        fi
        r=$(rank "$folder")
        if [ "$r" -lt 0 ]; then
            echo "$rel includes $included: folder $folder/ has no floor in the order"
            bad=1
        elif [ "$r" -gt "$my_rank" ]; then
            echo "$rel includes $included: $folder/ stands above $mine/"
            bad=1
        elif [ "$mine" = games ] && [ "$folder" = games ]; then
            game=$(echo "$rel" | cut -d/ -f2)
            other=$(echo "$included" | cut -d/ -f2)
            if [ "$other" != "$game" ] && [[ "$other" != *.h ]]; then
                echo "$rel includes $included: one game includes another"
                bad=1
            fi
        fi
    done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]+)".*/\1/p' "$file")
done < <(find "$src" -type f \( -name '*.cpp' -o -name '*.h' \) -print0)
[ "$bad" = 0 ] && echo "every include points at its own floor or one below"
exit "$bad"
