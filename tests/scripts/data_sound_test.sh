#!/usr/bin/env bash
# The samples are mono sounds that are not silent, the shot keeps audible
# energy at the robots' lowest pitch (a tenth), and the tune renders through
# Debian's freepats with timidity to a minute or more of music without a
# silent stretch.
# Usage: data_sound_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2
source "$source_dir/tests/scripts/testlib.sh"

# RMS amplitude (0..1) of a sound file, after any sox effects given.
rms() {
    local file=$1
    shift
    sox "$file" -n "$@" stat 2>&1 | awk '/^RMS +amplitude/ { print $3 }'
}
# Succeeds when $1 > $2 (decimal numbers).
above() {
    awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'
}

for f in step.wav fire.wav; do
    [[ $(soxi -c "$run_dir/$f") == 1 ]] || fail "$f is not mono"
    level=$(rms "$run_dir/$f")
    above "$level" 0.05 || fail "$f is nearly silent (RMS $level)"
done

# The robots play the shot at down to a tenth of its pitch: most of its energy
# must then still lie above 60 Hz, not sink into an inaudible rumble.
slow=$(rms "$run_dir/fire.wav" speed 0.1)
slow_audible=$(rms "$run_dir/fire.wav" speed 0.1 highpass 60)
above "$slow_audible" "$(awk -v s="$slow" 'BEGIN { print s * 0.5 }')" ||
    fail "at a tenth of its pitch the shot is mostly below 60 Hz ($slow_audible of $slow)"

timidity -c /etc/timidity/freepats.cfg -Ow -o "$work/tune.wav" "$run_dir/mars.mid" >"$work/timidity.log" 2>&1 ||
    fail "timidity could not render mars.mid: $(tail -3 "$work/timidity.log")"
seconds=$(soxi -D "$work/tune.wav")
above "$seconds" 60 || fail "the tune lasts only $seconds s"
# Every 10-second stretch has music in it.
for ((start = 0; start + 10 <= ${seconds%.*}; start += 10)); do
    level=$(rms "$work/tune.wav" trim "$start" 10)
    above "$level" 0.01 || fail "silence from $start s (RMS $level)"
done

echo "PASS"
