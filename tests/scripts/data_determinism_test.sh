#!/usr/bin/env bash
# The data generator makes the same bytes on every run, and the build's run
# directory holds exactly what a fresh run makes.
# Usage: data_determinism_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2
build_dir=$(dirname "$run_dir")
datagen=$build_dir/tools/datagen/datagen
source "$source_dir/tests/scripts/testlib.sh"

[[ -x $datagen ]] || fail "no generator at $datagen"
files="mars.mid icon.bmp robo.bmp soil.bmp laser.bmp void.bmp title.bmp splash.bmp
       jelly.bmp grayjelly.bmp gameover.bmp life.bmp crystal.bmp congrats.bmp
       robo_safe.bmp laser_safe.bmp step.wav fire.wav intro.txt default.cfg"

for run in first second; do
    mkdir -p "$work/$run/run" "$work/$run/gen"
    "$datagen" "$work/$run/run" "$work/$run/gen" "$source_dir/data/intro.txt" ||
        fail "the generator failed on its $run run"
done

for f in $files; do
    [[ -s $work/first/run/$f ]] || fail "$f was not written"
    cmp -s "$work/first/run/$f" "$work/second/run/$f" || fail "$f differs between two runs"
    cmp -s "$work/first/run/$f" "$run_dir/$f" || fail "$f in the run directory is not what the generator makes"
done
cmp -s "$work/first/gen/icon_xpm.cpp" "$work/second/gen/icon_xpm.cpp" || fail "icon_xpm.cpp differs between two runs"
for png in "$work"/first/gen/icon-*.png; do
    cmp -s "$png" "$work/second/gen/${png##*/}" || fail "${png##*/} differs between two runs"
done

# Nothing else lands in the run directory from the generator.
extra=$(find "$work/first/run" -mindepth 1 -maxdepth 1 -printf '%f\n' | grep -v -x -F -f <(tr -s ' \n' '\n' <<<"$files" | sed '/^$/d'))
[[ -z $extra ]] || fail "unexpected files: $extra"
# The game sets the library's settings itself: an allegro.cfg beside it would be
# read as the player's own.
[[ ! -e $run_dir/allegro.cfg ]] || fail "the run directory holds an allegro.cfg"

echo "PASS"
