#!/usr/bin/env bash
# The Windows installer and zip of a build directory (scripts/windows.sh), under Wine in a fresh
# prefix: the zip's contents; a silent install into Program Files with its Start menu entry; the
# installed game opening its window in a private Xvfb server and ending with Escape, status 0;
# a silent uninstall that takes away everything the install put there.
# Usage: windows_installer_tests.sh BUILD_DIRECTORY
set -euo pipefail
build=$(cd "$1" && pwd)
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
installer=$(ls "$build"/dessin-*-win64.exe)
zip_file=$(ls "$build"/dessin-*-win64.zip)

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    WINEPREFIX="$work/prefix" "$wineserver" -k 2> /dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; exit 1; }

export WINEPREFIX="$work/prefix" WINEDEBUG=-all
unset DISPLAY

# Waits up to $1 seconds for the command that follows to succeed.
wait_for() {
    local seconds=$1
    shift
    for _ in $(seq $((seconds * 10))); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

echo "== the zip holds the game, the README and the licences"
listed=$(unzip -Z1 "$zip_file" | grep -v '/$' | sed 's|^[^/]*/||' | LC_ALL=C sort | tr '\n' ' ')
[ "$listed" = "COPYRIGHT.txt LICENSE.txt README.md dessin.exe " ] ||
    fail "the zip holds $listed"

echo "== silent install"
"$wine" wineboot -i > /dev/null 2>&1
"$wine" "$installer" /S
program_files="$WINEPREFIX/drive_c/Program Files/Dessin"
start_menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Dessin"
for file in dessin.exe README.md LICENSE.txt COPYRIGHT.txt Uninstall.exe; do
    [ -f "$program_files/$file" ] || fail "$file is not in Program Files\\Dessin"
done
[ -f "$start_menu/Dessin.lnk" ] || fail "no Start menu entry Dessin"

echo "== the installed game opens its window and ends with Escape"
# A Wine server started without a display would keep its desktop hidden from the game's window.
"$wineserver" -k 2> /dev/null || true
"$wineserver" -w
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp -noreset 5> "$work/display" 2> /dev/null &
xvfb_pid=$!
wait_for 20 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"
"$wine" "$program_files/dessin.exe" > "$work/out.txt" 2>&1 &
game_pid=$!
wait_for 60 xdotool search --name '^dessin$' > /dev/null 2>&1 || fail "the installed game opened no window"
window=$(xdotool search --name '^dessin$' | head -1)
xdotool windowfocus "$window"
# Return closes each information screen; Escape, once the board polls, ends the game. An Escape
# that comes while the board starts is drained with the keys before it, so it is sent again.
sleep 2
xdotool key Return
sleep 1
xdotool key Return
ended=false
for _ in 1 2 3; do
    sleep 2
    xdotool key Escape
    if wait_for 10 sh -c "! kill -0 $game_pid 2> /dev/null"; then
        ended=true
        break
    fi
done
$ended || fail "the game still runs after Escape"
status=0
wait "$game_pid" || status=$?
[ "$status" -eq 0 ] || fail "the game ended with status $status"
[ ! -s "$work/out.txt" ] || fail "the game printed: $(cat "$work/out.txt")"
unset DISPLAY

echo "== silent uninstall"
# The uninstaller copies itself away and returns at once; what it removes goes soon after.
"$wine" "$program_files/Uninstall.exe" /S
wait_for 30 test ! -e "$program_files" || fail "Program Files\\Dessin is still there: $(ls "$program_files")"
wait_for 10 test ! -e "$start_menu" || fail "the Start menu entry is still there"
if "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\dessin' > /dev/null 2>&1; then
    fail "the uninstall entry is still in the registry"
fi
echo "all passed"
