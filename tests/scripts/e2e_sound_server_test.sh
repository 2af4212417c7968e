#!/usr/bin/env bash
# End to end, the game's sound through a desktop's audio server: PipeWire
# with WirePlumber and its PulseAudio face on a private session bus, a null
# sink as the default output, its monitor recorded (start_audio_server in
# testlib.sh). The game plays with --mute, in a world without robots near
# the start, so its shots are all there is to hear; every tap of Control,
# sent as a press and a release back to back, must fire, and each shot is
# heard once. How soon it is heard is a figure of scripts/perf.
# Usage: e2e_sound_server_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2
source "$source_dir/tests/scripts/testlib.sh"

SEED=1704067200
traced=$(dirname "$run_dir")/tests/e2e/crystalcore_traced
[[ -x $traced ]] || fail "no $traced"
command -v pipewire >/dev/null || fail "no pipewire (scripts/setup installs it)"

start_xvfb || fail "Xvfb did not start"
start_audio_server || fail "the audio server did not start (see $work/*.log)"
make_game_dir "$traced"
GAME_ENV=(CRYSTALCORE_TRACE="$work/trace")
start_game --mute
to_menu
key Return
within shows_game || fail "Play did not start the game"
within eval 'pactl list short sink-inputs | grep -q .' || fail "the game's sound never reached the server"
record_output "$work/out.wav" || fail "the sink's monitor could not be recorded"

# The trace's last tick with a digest: a tick line comes every second.
last_tick() {
    awk '$1 == "tick" { t = $2 } END { print t + 0 }' "$work/trace"
}
fire_ticks() {
    awk '$1 == "keys" && int($3 / 16) % 2 { n++ } END { print n + 0 }' "$work/trace"
}
fired_past() {
    (($(fire_ticks) > $1))
}
taps=8
for ((i = 1; i <= taps; ++i)); do
    fired=$(fire_ticks)
    xdotool keydown Control_L keyup Control_L || fail "xdotool could not tap Control"
    within fired_past "$fired" || fail "tap $i of Control held no fire in any tick"
    # The gun is ready again 16 ticks after a shot: wait for a later second.
    from=$(last_tick)
    within eval '(($(last_tick) > from + 60))' || fail "the game stopped ticking"
done
note "every tap of Control fired: $(fire_ticks) ticks of fire for $taps taps"
quit_from_game
kill "$record_pid" 2>/dev/null
wait "$record_pid" 2>/dev/null
mapfile -t onsets < <(sound_onsets "$work/out.wav")
((${#onsets[@]} == taps)) || fail "$taps taps, ${#onsets[@]} sounds heard (at ${onsets[*]} ms)"
note "each tap heard once through the audio server (at ${onsets[*]} ms)"
echo "PASS"
