# Shared by the scripted tests that drive the real program's menu under Xvfb;
# sourced after game_window.sh, not run. The caller sets `work`, defines
# `fail` (message, then exit) and may set CAPTURE_DIR to keep the frames it
# captures. Positions are picture pixels, placed in the window by the
# picture's place (game_window.sh).

# Succeeds while a top-level window covers the whole screen: the library's
# full-screen mode (the picture window is a child of it).
has_screen_sized_window() {
    local size
    size=$(screen_size)
    xwininfo -root -children 2>/dev/null | grep -q " ${size/ /x}+0+0"
}

# The display pixel in `window` of picture pixel ($1, $2), as "X Y".
display_of() {
    echo "$((pic_x + $1 * pic_scale)) $((pic_y + $2 * pic_scale))"
}

# Moves the pointer onto picture pixel ($1, $2) of the game's window.
point_at() {
    # shellcheck disable=SC2046
    xdotool mousemove --window "$window" $(display_of "$1" "$2") 2>/dev/null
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
# in the frame (at most one item has the focus and is translucent).
shows_menu() {
    local k grey=0
    capture menu-probe || return 1
    for k in 2 3 4; do
        # shellcheck disable=SC2046
        [[ $(pixel menu-probe $(display_of 160 $((18 + 40 * k)))) == "150,150,150" ]] && grey=$((grey + 1))
    done
    ((grey >= 2))
}

key() {
    xdotool key --window "$window" "$@" 2>/dev/null || xdotool key "$@"
    sleep 0.3
}

# The pointer to the picture's top-left corner, above the first item. The
# focus follows the mouse once the player moves it, and moving it off the
# items takes the focus away from all of them.
pointer_aside() {
    [[ -n ${no_pointer:-} ]] && return 0  # a display without a pointer: nothing to put aside
    point_at 0 0
    sleep 0.3
}

# Which item has the focus (0..4), or -1: its pill is translucent, the others
# opaque grey just above their labels.
focused_item() {
    local k
    capture focus-probe || return 1
    for k in 0 1 2 3 4; do
        # shellcheck disable=SC2046
        if [[ $(pixel focus-probe $(display_of 160 $((18 + 40 * k)))) != "150,150,150" ]]; then
            echo "$k"
            return 0
        fi
    done
    echo -1
}

# Moves the focus to item $1 with the arrow keys (the first arrow without a
# focus gives it to the first item).
focus_on() {
    local target=$1 f tries
    for ((tries = 0; tries < 10; ++tries)); do
        f=$(focused_item)
        [[ $f == "$target" ]] && break
        if ((f < target)); then key Down; else key Up; fi
    done
    [[ $f == "$target" ]] || fail "the focus does not reach item $target"
    capture "menu-focus-$target-x$pic_scale"
}

choose() {
    focus_on "$@"
    key Return
}
