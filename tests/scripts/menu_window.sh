# Shared by the scripted tests that drive the real program's menu under Xvfb;
# sourced after game_window.sh, not run. The caller sets `work`, defines
# `fail` (message, then exit) and may set CAPTURE_DIR to keep the frames it
# captures.

# Sets `window` to the visible window of size $1x$2; fails when there is none.
find_window_of_size() {
    local w
    for w in $(xdotool search --onlyvisible --name '.*' 2>/dev/null); do
        if xwininfo -id "$w" 2>/dev/null | grep -q "Width: $1\$" &&
            xwininfo -id "$w" | grep -q "Height: $2\$"; then
            window=$w
            return 0
        fi
    done
    return 1
}

# Succeeds while a top-level window covers the whole 800x600 screen: the
# library's full-screen mode under Xvfb (the picture is a child of it).
has_screen_sized_window() {
    xwininfo -root -children 2>/dev/null | grep -q ' 800x600+0+0'
}

capture() {
    import -window "$window" "$work/$1.png" 2>/dev/null || return 1
    [[ -n ${CAPTURE_DIR:-} ]] && cp "$work/$1.png" "$CAPTURE_DIR/"
    return 0
}

# The colour of pixel $2,$3 of capture $1, as "r,g,b".
pixel() {
    convert "$work/$1.png" -format '%[fx:int(255*p{'"$2,$3"'}.r)],%[fx:int(255*p{'"$2,$3"'}.g)],%[fx:int(255*p{'"$2,$3"'}.b)]' info: 2>/dev/null
}

# The menu is up once at least two of the last three pills show opaque grey
# in the frame (at most one item has the focus and is translucent); $1 is
# the picture's scale.
shows_menu() {
    local s=${1:-1} k grey=0
    capture menu-probe || return 1
    for k in 2 3 4; do
        [[ $(pixel menu-probe $((160 * s)) $(((18 + 40 * k) * s))) == "150,150,150" ]] && grey=$((grey + 1))
    done
    ((grey >= 2))
}

key() {
    xdotool key --window "$window" "$@" 2>/dev/null || xdotool key "$@"
    sleep 0.3
}

# The pointer to the picture's top-left corner, above the first item. The
# focus follows the mouse: a new window after a mode change may move it onto
# an item, and moving it off the items takes the focus away from all of them.
pointer_aside() {
    xdotool mousemove --window "$window" 1 1 2>/dev/null
    sleep 0.3
}

# Which item has the focus (0..4), or -1: its pill is translucent, the others
# opaque grey just above their labels. $1 is the picture's scale.
focused_item() {
    local s=$1 k
    capture focus-probe || return 1
    for k in 0 1 2 3 4; do
        if [[ $(pixel focus-probe $((160 * s)) $(((18 + 40 * k) * s))) != "150,150,150" ]]; then
            echo "$k"
            return 0
        fi
    done
    echo -1
}

# Moves the focus to item $1 with the arrow keys (the first arrow without a
# focus gives it to the first item); $2 is the scale.
focus_on() {
    local target=$1 s=${2:-1} f tries
    for ((tries = 0; tries < 10; ++tries)); do
        f=$(focused_item "$s")
        [[ $f == "$target" ]] && break
        if ((f < target)); then key Down; else key Up; fi
    done
    [[ $f == "$target" ]] || fail "the focus does not reach item $target"
    capture "menu-focus-$target-x$s"
}

choose() {
    focus_on "$@"
    key Return
}
