#!/usr/bin/env bash
# The installed game and its Debian package. `cmake --install` into a staging
# directory puts the game beside its data, a link to it in the games folder,
# and a desktop entry, icons, manual page and AppStream metadata that their
# validators accept. The copyright file, in Debian's machine-readable format,
# puts every file under the MIT licence with the text of LICENSE; the AppStream
# metadata and the manual page name that licence too. Started through the link
# from another directory, the installed game reads its data from the installed
# folder, draws its first frame, plays its music and quits with status 0. The
# package that CPack makes holds exactly the installed files, depends on the
# runtime libraries and freepats and on nothing from the build, has the
# copyright file's contact as its Maintainer, and lintian finds no error or
# warning. The manual page names every option --help names.
# Usage: package_install_test.sh RUN_DIR SOURCE_DIR
set -u
run_dir=$1
source_dir=$2
build_dir=$(dirname "$run_dir")
source "$source_dir/tests/scripts/testlib.sh"
fail_shows_logs=1

root=$work/root
game_dir=$root/usr/lib/games/crystalcore
link=$root/usr/games/crystalcore
share=$root/usr/share

# --- The install.
DESTDIR=$root cmake --install "$build_dir" --prefix /usr >"$work/install.log" 2>&1 ||
    fail "cmake --install failed"
[[ -x $game_dir/crystalcore ]] || fail "no executable in $game_dir"
[[ -L $link && $(readlink -f "$link") == "$game_dir/crystalcore" ]] ||
    fail "$link is not a link to the installed executable"
# The data are the files the game is built and tested with.
for f in "$game_dir"/*; do
    name=${f##*/}
    [[ $name == crystalcore ]] && continue
    cmp -s "$f" "$run_dir/$name" || fail "installed $name differs from the run directory's"
done

desktop=$share/applications/crystalcore.desktop
desktop-file-validate "$desktop" >"$work/desktop.log" 2>&1 || fail "desktop-file-validate rejects $desktop"
[[ ! -s $work/desktop.log ]] || fail "desktop-file-validate complains about $desktop"
grep -qx 'Categories=Game;ArcadeGame;' "$desktop" || fail "the desktop entry is not in Game;ArcadeGame;"
# The menu runs Exec's command through the PATH, which holds the games folder.
exec_cmd=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[[ $(PATH=$root/usr/games command -v "$exec_cmd") == "$link" ]] ||
    fail "the desktop entry's Exec ($exec_cmd) does not run the installed link"
icon_name=$(sed -n 's/^Icon=//p' "$desktop")

# Every icon is a PNG of its folder's size showing the game's icon, the mask
# colour made transparent.
convert "$run_dir/icon.bmp" -transparent '#ff00ff' "$work/icon.png"
icons=("$share"/icons/hicolor/*/apps/"$icon_name".png)
[[ -f ${icons[0]} ]] || fail "no icon named $icon_name in the hicolor theme"
for icon in "${icons[@]}"; do
    size=$(basename "$(dirname "$(dirname "$icon")")")
    [[ $(identify -format '%m %wx%h' "$icon" 2>/dev/null) == "PNG $size" ]] ||
        fail "$icon is not a $size PNG"
    differ=$(convert "$icon" -sample 32x32 png:- | compare -metric AE - "$work/icon.png" null: 2>&1)
    [[ $differ == 0 ]] || fail "$icon is not the game's icon ($differ pixels differ)"
done

man_page=$share/man/man6/crystalcore.6.gz
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$man_page" >/dev/null 2>"$work/man.log" ||
    fail "man cannot format $man_page"
[[ ! -s $work/man.log ]] || fail "man warns about $man_page"
LC_ALL=C.UTF-8 man -l -Tascii "$man_page" 2>/dev/null | col -b >"$work/man.txt"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS CONTROLS FILES 'EXIT STATUS' COPYRIGHT; do
    grep -qx "$section" "$work/man.txt" || fail "the manual page has no $section section"
done
# Every option the installed program's --help names is in the page's synopsis
# and options; the version it prints is the package's.
"$link" --help >"$work/help.out" 2>&1 || fail "--help did not exit 0"
man_options=$(awk '/^[A-Z]/ { on = ($0 == "OPTIONS") } on' "$work/man.txt")
man_synopsis=$(awk '/^[A-Z]/ { on = ($0 == "SYNOPSIS") } on' "$work/man.txt")
while IFS= read -r option; do
    grep -q -e "$option\b" <<<"$man_options" || fail "the manual page's OPTIONS do not name $option"
    grep -q -e "$option\b" <<<"$man_synopsis" || fail "the manual page's SYNOPSIS does not name $option"
done < <(grep -o -- '--[a-z][a-z-]*' "$work/help.out" | sort -u)
[[ $("$link" --version) == "crystalcore $(dpkg-parsechangelog -l "$source_dir/packaging/changelog" -S Version)" ]] ||
    fail "--version prints $("$link" --version)"

metainfo=("$share"/metainfo/*.metainfo.xml)
[[ -f ${metainfo[0]} ]] || fail "no AppStream metadata"
appstreamcli validate --no-net "${metainfo[@]}" >"$work/appstream.log" 2>&1 ||
    fail "appstreamcli validate rejects the metadata"

# --- The licence. Lintian reads the machine-readable format only in source
# packages, so the installed copyright file is parsed here; its contact must
# match the package's Maintainer, checked below.
copyright=$share/doc/crystalcore/copyright
upstream_contact=$("$python" "$checks_py" copyright "$copyright" "$source_dir/LICENSE" "${metainfo[0]}") ||
    fail "$upstream_contact"
# The manual page's COPYRIGHT section, joined into one line.
man_copyright=$(awk '/^[^ ]/ { on = ($0 == "COPYRIGHT"); next } on' "$work/man.txt" | tr -s '[:space:]' ' ')
grep -qF "$(grep -m1 '^Copyright' "$source_dir/LICENSE")" <<<"$man_copyright" ||
    fail "the manual page's COPYRIGHT section lacks LICENSE's copyright line: $man_copyright"
grep -q 'MIT licence' <<<"$man_copyright" || fail "the manual page does not name the MIT licence: $man_copyright"

# --- The installed game, started through the link from another directory.
start_xvfb || fail "Xvfb did not start"
# A failed start would wait for a click on xmessage: answer at once instead.
use_message_stand_in
# Everything the game plays goes, as 16-bit mono at 22050 Hz, into one file.
write_capture_home "$work/home"
mkdir -p "$work/elsewhere"

(cd "$work/elsewhere" && HOME=$work/home exec "$link") >"$work/game.out" 2>"$work/game.err" &
game_pid=$!
within test -s "$work/game.out" || fail "no output line"
[[ $(head -n1 "$work/game.out") == "Data path: $game_dir/" ]] ||
    fail "data path line: $(head -n1 "$work/game.out")"

# A game that cannot start ends at once: say so rather than wait for its window.
within eval 'find_game_window || game_ended' || fail "no picture window"
if ! kill -0 "$game_pid" 2>/dev/null; then
    wait "$game_pid"
    status=$?
    game_pid=
    fail "the installed game ended at start with status $status"
fi
within drawn || fail "the window shows no frame"

# Three seconds of audio: the tune, through the installed default.cfg.
within audio_past $((22050 * 2 * 3)) || fail "no audio was played into the capture device"
stats=$(sox -t raw -e signed-integer -b 16 -c 1 -r 22050 "$work/capture.raw" -n stat 2>&1)
level=$(awk '/^RMS +amplitude/ { print $3 }' <<<"$stats")
awk -v r="$level" 'BEGIN { exit !(r > 0.005) }' || fail "the installed game plays no music (RMS $level)"

# Any key leads to the menu, where Escape chooses Quit.
to_menu
key Escape
within game_ended || fail "Quit did not end the installed game"
wait "$game_pid"
status=$?
game_pid=
[[ $status -eq 0 ]] || fail "status $status after Quit"

# --- The Debian package.
cpack --config "$build_dir/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 || fail "cpack failed"
debs=("$work"/pkg/crystalcore_*.deb)
deb=${debs[0]}
[[ -f $deb ]] || fail "cpack made no .deb"

# The same paths, kinds, permissions and link targets as the install.
dpkg-deb -c "$deb" | awk '{ $2 = $3 = $4 = $5 = ""; print }' |
    sed -E 's#^(\S+) +\.?/#\1 /#; s#/$##; /^\S+ $/d' | sort >"$work/package.list"
(cd "$root" && find . -mindepth 1 \( -type l -printf '%M /%P -> %l\n' \) -o -printf '%M /%P\n') |
    sort >"$work/install.list"
diff "$work/install.list" "$work/package.list" >"$work/lists.log" ||
    fail "the package's files differ from the install (< install, > package)"

[[ $(dpkg-deb -f "$deb" Maintainer) == "$upstream_contact" ]] ||
    fail "the copyright file's Upstream-Contact ($upstream_contact) is not the Maintainer"

depends=$(dpkg-deb -f "$deb" Depends)
for needed in liballegro4.4 freepats libc6; do
    grep -Eq "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
grep -Eq -- '-dev\b|cmake|gtest|benchmark|g\+\+' <<<"$depends" &&
    fail "Depends names something from the build: $depends"

lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || fail "lintian reports errors or warnings"

echo "PASS"
