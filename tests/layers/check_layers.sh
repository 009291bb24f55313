#!/usr/bin/env bash
# Fails when a file of src/ includes a folder above its own, or one game includes another.
# The floors, ground first: a folder may include only itself and the folders before it.
set -u
order=(platform host common drawing score games frame shell)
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
    while IFS= read -r included; do
        folder=${included%%/*}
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
