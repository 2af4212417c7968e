#!/usr/bin/env bash
# End to end, the menu's options remembered between runs of the real program:
#
# - Without a settings file the game starts with its defaults (full screen,
#   no stretch, music playing) and writes nothing until an option changes;
#   each option chosen is then saved at once, as its label shows it.
# - The next start comes up as left: a 640x480 window, the labels as they
#   were, the music silent until Music is chosen again.
# - Command-line options win for their run and are not saved.
# - A settings folder that cannot be written: the game plays on, one line on
#   stderr for the file it could not read and one for the first save that
#   failed, none for later changes.
# - Neither HOME nor XDG_CONFIG_HOME: nothing is read or written anywhere.
# Usage: e2e_settings_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2
source "$source_dir/tests/scripts/testlib.sh"

file=$XDG_CONFIG_HOME/crystalcore/settings
# The settings file says $1 (music, fullscreen, stretch: on or off); its other
# lines are the other settings' defaults.
file_says() {
    local want
    want=$(printf 'music=%s\nfullscreen=%s\nstretch=%s' "$1" "$2" "$3")
    [[ $(grep -E '^(music|fullscreen|stretch)=' "$file" 2>/dev/null) == "$want" ]]
}
expect_file() {
    within file_says "$@" || fail "the settings file does not say music=$1 fullscreen=$2 stretch=$3: $(tr '\n' ' ' <"$file" 2>/dev/null)"
}
# Where the options' labels show X or _ (their first characters, x 53..90),
# clear of the middle, where the pointer drawn into the picture may stand.
option_marks=40,57,100,172
music_mark=40,57,100,92
display_marks=40,92,100,172

# Lines of the game's standard error that name $1.
lines_naming() {
    grep -c -F "$1" "$work/game.err"
}

start_xvfb || fail "Xvfb did not start"
[[ -f $run_dir/mars.mid ]] || fail "no music in $run_dir"
make_game_dir

# --- No settings file: the defaults, and nothing written until a change.
start_game
has_screen_sized_window || fail "the first start is not in full screen"
to_menu
within focus_is 0 || fail "Play has no focus"
shot menu-defaults
level=$(listen 2)
loud "$level" || fail "no music at the first start (RMS $level)"
[[ ! -e $file ]] || fail "settings were written before any option changed"
note "no settings file: full screen, music, and nothing written"

choose 1
expect_file off on off
choose 2
refind_window 320 240
has_screen_sized_window && fail "Fullscreen off left the full screen"
expect_file off off off
choose 3
refind_window 640 480
expect_file off off on
focus_on 0
shot menu-changed
note "each option chosen is saved at once"
quit_from_menu
[[ $(lines_naming "$file") -eq 0 ]] || fail "messages about a good settings file: $(grep -F "$file" "$work/game.err")"

# --- The next start: as left.
GAME_SIZE="640 480" start_game
has_screen_sized_window && fail "the game came back in full screen"
to_menu
within focus_is 0 || fail "Play has no focus"
shot menu-restart
check same "$work/menu-changed.png" "$work/menu-restart.png" --box $option_marks
level=$(listen 2)
silent "$level" || fail "music heard with Music remembered off (RMS $level)"
note "the next start: a 640x480 window, the labels as left, no music (RMS $level)"
choose 1
expect_file on off on
level=$(listen 2)
loud "$level" || fail "Music chosen did not start the tune (RMS $level)"
note "Music chosen starts the tune (RMS $level)"
quit_from_menu

# --- The command line wins for its run and is not saved.
cp "$file" "$work/settings-before"
start_game --fullscreen --no-stretch --mute
has_screen_sized_window || fail "--fullscreen did not start in full screen"
to_menu
within focus_is 0 || fail "Play has no focus"
shot menu-options
check same "$work/menu-defaults.png" "$work/menu-options.png" --box $display_marks
check differ "$work/menu-defaults.png" "$work/menu-options.png" --box $music_mark
level=$(listen 2)
silent "$level" || fail "music heard with --mute (RMS $level)"
quit_from_menu
cmp -s "$file" "$work/settings-before" || fail "the command line's options were saved: $(tr '\n' ' ' <"$file")"
note "--fullscreen --no-stretch --mute: this run only, nothing saved"

# --- A settings folder that cannot be written: one line for the file that
# cannot be read, one for the first failed save, and the game plays on.
blocked=$work/blocked
printf 'not a folder\n' >"$blocked"
GAME_ENV=(XDG_CONFIG_HOME="$blocked")
start_game --window
to_menu
choose 1
choose 1
choose 3
refind_window 640 480
within shows_menu_pills || fail "the menu stopped after a failed save"
# The saves are tried again, the last at the end of the run, silently.
quit_from_menu
[[ $(lines_naming "$blocked/crystalcore/settings") -eq 2 ]] ||
    fail "not one line for the start and one for the first failed save: $(grep -F "$blocked" "$work/game.err" | tr '\n' ' ')"
note "an unwritable folder: two lines on stderr, and the game plays on"

# --- Neither HOME nor XDG_CONFIG_HOME: nothing read, nothing written.
rm -rf "$work/home/.config"
GAME_ENV=(-u HOME -u XDG_CONFIG_HOME)
start_game --window
to_menu
choose 1
quit_from_menu
[[ ! -e $work/home/.config && ! -e $work/elsewhere/.config ]] || fail "settings were written without a place for them"
! grep -qi 'settings' "$work/game.err" || fail "a message without a place for settings: $(grep -i settings "$work/game.err")"
note "no HOME and no XDG_CONFIG_HOME: nothing saved, nothing said"
echo "PASS"
