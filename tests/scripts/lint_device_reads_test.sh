#!/usr/bin/env bash
# The include graph's check that scenes read the tick's input, never a device:
# a small tree of its own with one scene file at a time, each read caught with
# its file and line, and plain uses (a comment, a string, a record's field)
# left alone.
# Usage: lint_device_reads_test.sh RUN_DIR SOURCE_DIR
set -u
source_dir=$2
source "$source_dir/tests/scripts/testlib.sh"

tree=$work/tree
mkdir -p "$tree/menu" "$tree/shell"
: >"$tree/main.cpp"
: >"$tree/shell/input.h"

# A scene file with one line of body; whether the check must find it.
check() {
    local body=$1 caught=$2
    printf '#include "shell/input.h"\nvoid f(const TickInput &in)\n{\n    %s\n}\n' "$body" >"$tree/menu/scene.cpp"
    "$source_dir/scripts/include-graph" "$tree" >"$work/out" 2>&1
    local status=$?
    if ((caught)); then
        [[ $status -eq 1 ]] || fail "'$body' was not caught (status $status)"
        grep -q '^DEVICE read in menu/scene.cpp, line 4' "$work/out" || fail "'$body': no line named: $(cat "$work/out")"
    else
        [[ $status -eq 0 ]] || fail "'$body' was taken for a device read: $(cat "$work/out")"
    fi
}

check 'if (key[KEY_ESC]) go();' 1
check 'while (keypressed()) readkey();' 1
check 'int x = mouse_x;' 1
check 'update_pad();' 1
check 'if (take_close_request()) quit();' 1
check 'poll_joystick();' 1
check 'if (joy[0].button[0].b) fire();' 1
check 'bool f = window_has_focus();' 1
check 'if (key_pressed(in, KEY_ESC)) go();  // key[KEY_ESC] in a comment' 0
check 'say("press a key[ or keypressed()");' 0
check 'int x = in.mouse.x + in.key_presses[3];' 0
check 'hold_back_pad_buttons();' 0
echo PASS
