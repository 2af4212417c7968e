#!/usr/bin/env bash
# Builds the contact sheet of the generated pictures (docs/contact-sheet.png):
# every image enlarged, its transparent areas shown dark as in the game, and a
# patch of terrain tiled from the two strips the way the game joins them.
# Usage: make_contact_sheet.sh BUILD_DIR OUTPUT.png
set -euo pipefail
build_dir=$1
out=$2
work=$(mktemp -d /tmp/crystalcore-sheet-XXXXXX)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/run" "$work/gen"
"$build_dir/tools/datagen/datagen" "$work/run" "$work/gen" "$(dirname "$0")/../../data/intro.txt" \
    --preview "$work/terrain.bmp"

# name, enlargement
tiles=(
    "title.bmp 2" "robo.bmp 2" "terrain.bmp 2" "soil.bmp 4" "void.bmp 4"
    "laser.bmp 4" "splash.bmp 4" "life.bmp 4" "crystal.bmp 4" "icon.bmp 4"
    "jelly.bmp 4" "grayjelly.bmp 4" "gameover.bmp 2" "congrats.bmp 2"
    "robo_safe.bmp 2" "laser_safe.bmp 4"
)
args=()
for t in "${tiles[@]}"; do
    read -r name factor <<<"$t"
    src=$work/run/$name
    [[ $name == terrain.bmp ]] && src=$work/terrain.bmp
    # Each picture with its caption underneath.
    convert \( "$src" -fill '#2b2326' -opaque '#ff00ff' -scale "$((factor * 100))%" \) \
        -background '#141016' -fill '#e8e0d8' -pointsize 14 -gravity center \
        label:"$name  x$factor" -append "$work/${name%.bmp}.png"
    args+=("$work/${name%.bmp}.png")
done
montage "${args[@]}" -tile 3x -geometry '+12+12' -background '#141016' "$out"
echo "wrote $out"
