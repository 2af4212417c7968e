# Shared by the scripted tests that run the real program under Xvfb; sourced,
# not run. The caller sets `work` (a scratch directory) first.
xvfb_pid=
game_pid=
window=

# The game remembers its menu options in a folder of this test's own: it
# starts from its defaults and never reads or writes the settings of the
# person running the tests.
export XDG_CONFIG_HOME=$work/config

# write_capture_home DIR: a HOME whose sound device writes whatever is played
# to $work/capture.raw (16-bit mono, 22050 Hz) through ALSA's file plugin: the
# sound code runs as on a desktop, and a machine without a sound card hears
# nothing.
write_capture_home() {
    mkdir -p "$1"
    cat >"$1/.asoundrc" <<ASOUND
pcm.!default {
    type plug
    slave { pcm "capture_file" format S16_LE channels 1 rate 22050 }
}
pcm.capture_file {
    type file
    slave.pcm "null"
    file "$work/capture.raw"
    format "raw"
}
ASOUND
}

# The library shows a failed start's message with xmessage, which waits for a
# click: a stand-in first on the PATH records the text in $work/message and
# answers at once.
use_message_stand_in() {
    mkdir -p "$work/bin"
    cat >"$work/bin/xmessage" <<EOF
#!/bin/sh
for last; do :; done
printf '%s' "\$last" >"$work/message"
exit 101
EOF
    chmod +x "$work/bin/xmessage"
    export PATH="$work/bin:$PATH"
}

# Stops the game and the display and removes the scratch directory.
cleanup() {
    [[ -n $game_pid ]] && kill "$game_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}

# Waits up to $2 tenths of a second for the command $1 to succeed.
wait_for() {
    local tries=$2
    while ((tries-- > 0)); do
        eval "$1" && return 0
        sleep 0.1
    done
    return 1
}

# Starts Xvfb on a display number the server picks itself and exports DISPLAY.
# No reset when the last client leaves: a program connecting during a reset
# (after one of the short-lived xdotool clients) would be turned away.
start_xvfb() {
    Xvfb -displayfd 3 -noreset -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    xvfb_pid=$!
    wait_for '[[ -s $work/display ]]' 100 || return 1
    export DISPLAY=:$(head -n1 "$work/display")
}

# Sets `window` to the game's visible 320x240 window.
find_game_window() {
    local w
    for w in $(xdotool search --onlyvisible --name '.*' 2>/dev/null); do
        if xwininfo -id "$w" 2>/dev/null | grep -q 'Width: 320' &&
            xwininfo -id "$w" | grep -q 'Height: 240'; then
            window=$w
            return 0
        fi
    done
    return 1
}
