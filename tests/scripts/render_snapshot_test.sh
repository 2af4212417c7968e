#!/usr/bin/env bash
# The snapshot tool on the fixture data: it writes every picture at 320x240,
# and the same seed gives the same pictures on a second run; the still view's
# and the safe colours' pictures are there and differ from the standard ones.
# Usage: render_snapshot_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2
build_dir=$(dirname "$run_dir")
source "$source_dir/tests/scripts/testlib.sh"

mkdir -p "$work/data"
"$build_dir/tests/make_fixture_data" "$work/data/" || fail "no fixture data"
mkdir -p "$work/a" "$work/b"
"$build_dir/tools/snapshot/snapshot" "$work/a" "$work/data/" >"$work/a.out" || fail "first run failed"
"$build_dir/tools/snapshot/snapshot" "$work/b" "$work/data/" >/dev/null || fail "second run failed"

count=0
for png in "$work"/a/render-*.png; do
    [[ -f $png ]] || fail "no pictures written"
    size=$(identify -format '%wx%h' "$png") || fail "unreadable $png"
    [[ $size == 320x240 ]] || fail "$png is $size"
    name=$(basename "$png")
    compare -metric AE "$png" "$work/b/$name" null: 2>"$work/diff" || fail "$name differs between runs: $(cat "$work/diff") pixels"
    count=$((count + 1))
done
((count >= 2)) || fail "only $count pictures"
for name in start north-start-turned north-corridor safe-crystal standard-levels safe-levels; do
    grep -q "render-$name.png" "$work/a.out" || fail "the $name view is missing"
done
for pair in "start-turned north-start-turned" "corridor north-corridor" "crystal safe-crystal" \
    "standard-levels safe-levels"; do
    read -r one other <<<"$pair"
    ! compare -metric AE "$work/a/render-$one.png" "$work/a/render-$other.png" null: 2>/dev/null ||
        fail "render-$other.png shows the same as render-$one.png"
done
echo "ok: $count pictures"
