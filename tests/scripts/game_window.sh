# Shared by the scripted tests that run the real program under Xvfb; sourced,
# not run. The caller sets `work` (a scratch directory) first.
xvfb_pid=
game_pid=
window=
# Where the game's 320x240 picture lies in `window`: each picture pixel a
# pic_scale x pic_scale block from (pic_x, pic_y). The game starts in full
# screen, at the display's size, with the picture scaled by the largest whole
# factor that fits and centred; a window is 320x240 (1:1) or 640x480 (2x).
pic_scale=1
pic_x=0
pic_y=0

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

# Starts Xvfb on a display number the server picks itself and exports DISPLAY;
# $1 is the screen's size (default 800x600). No reset when the last client
# leaves: a program connecting during a reset (after one of the short-lived
# xdotool clients) would be turned away.
start_xvfb() {
    rm -f "$work/display"  # a display started before must not be taken for this one
    Xvfb -displayfd 3 -noreset -screen 0 "${1:-800x600}x24" -nolisten tcp 3>"$work/display" 2>/dev/null &
    xvfb_pid=$!
    wait_for '[[ -s $work/display ]]' 100 || return 1
    export DISPLAY=:$(head -n1 "$work/display")
}

# The size of the X screen, as "W H".
screen_size() {
    xwininfo -root 2>/dev/null | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }'
}

# Sets pic_scale, pic_x and pic_y for a picture window of $1 x $2, as the
# game places its picture: the largest whole scale that fits, centred.
place_picture() {
    local a=$(($1 / 320)) b=$(($2 / 240))
    pic_scale=$((a < b ? a : b))
    ((pic_scale >= 1)) || pic_scale=1
    pic_x=$((($1 - 320 * pic_scale) / 2))
    pic_y=$((($2 - 240 * pic_scale) / 2))
}

# Sets `window` to the visible window of size $1x$2 and places the picture in
# it; fails when there is none. Of nested windows of that size the innermost,
# the one the picture is drawn in, is taken: the full screen's outer window
# takes no keys.
find_window_of_size() {
    local w found= root
    # The root window may be listed too, and is the screen's size.
    root=$(($(xwininfo -root 2>/dev/null | awk '/Window id:/ { print $4 }')))
    for w in $(xdotool search --onlyvisible --name '.*' 2>/dev/null); do
        ((w == root)) && continue
        if xwininfo -id "$w" 2>/dev/null | grep -q "Width: $1\$" &&
            xwininfo -id "$w" | grep -q "Height: $2\$"; then
            found=$w
        fi
    done
    [[ -n $found ]] || return 1
    window=$found
    place_picture "$1" "$2"
}

# Sets `window` to the game's picture window, whatever the mode: the
# screen-sized one of the full screen, or a 320x240 or 640x480 window.
find_game_window() {
    local size
    size=$(screen_size)
    # shellcheck disable=SC2086
    find_window_of_size $size || find_window_of_size 320 240 || find_window_of_size 640 480
}
