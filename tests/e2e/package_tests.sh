#!/usr/bin/env bash
# The Debian package made from a built build directory (the argument): its file list, its
# computed dependencies, lintian, the desktop entry, AppStream and manual page validators, and
# the packaged game itself, in Xvfb (its window's title, Escape) and where it has neither a
# display nor a terminal. A package for another architecture (the arm64 one cross-built on
# amd64) is checked the same way, its game run under qemu-user. Prints each check and exits
# non-zero when any failed.
set -uo pipefail

build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
# Readable by the unprivileged user that man-db switches to when run as root.
chmod 755 "$work"
xvfb_pid=""
game_pid=""
cleanup() {
    [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

passed=0
failed=0
pass() {
    echo "ok: $1"
    passed=$((passed + 1))
}
fail() {
    echo "FAILED: $1"
    failed=$((failed + 1))
}
finish() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit
}

# --- The package -----------------------------------------------------------------------------
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
architecture=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "\(.*\)")$/\1/p' \
    "$build/CPackConfig.cmake")
[ -n "$architecture" ] || architecture=$(dpkg --print-architecture)
launcher=()
if [ "$architecture" != "$(dpkg --print-architecture)" ]; then
    launcher=("qemu-$(dpkg-architecture -a "$architecture" -q DEB_HOST_GNU_CPU 2>/dev/null)")
fi
deb="$work/package/dessin_${version}_${architecture}.deb"
if cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 &&
    [ -f "$deb" ]; then
    pass "cpack made $(basename "$deb")"
else
    cat "$work/cpack.log"
    ls "$work/package" 2>/dev/null
    fail "cpack made dessin_${version}_${architecture}.deb"
    finish
fi

expected_files="./usr/games/dessin
./usr/share/applications/dessin.desktop
./usr/share/doc/dessin/changelog.gz
./usr/share/doc/dessin/copyright
./usr/share/icons/hicolor/128x128/apps/dessin.png
./usr/share/icons/hicolor/256x256/apps/dessin.png
./usr/share/icons/hicolor/48x48/apps/dessin.png
./usr/share/icons/hicolor/64x64/apps/dessin.png
./usr/share/icons/hicolor/scalable/apps/dessin.svg
./usr/share/man/man6/dessin.6.gz
./usr/share/metainfo/org.example.dessin.metainfo.xml"
# Every directory that holds an expected file, and no other.
expected_directories=$(
    while read -r file; do
        directory=$(dirname "$file")
        while [ "$directory" != "." ]; do
            echo "$directory/"
            directory=$(dirname "$directory")
        done
    done <<<"$expected_files" | sort -u
)
dpkg-deb -c "$deb" >"$work/contents"
actual_files=$(awk '$1 ~ /^-/ {print $6}' "$work/contents" | sort)
actual_directories=$(awk '$1 ~ /^d/ && $6 != "./" {print $6}' "$work/contents" | sort)
if [ "$actual_files" = "$expected_files" ]; then
    pass "the package holds exactly the expected files"
else
    diff <(echo "$expected_files") <(echo "$actual_files")
    fail "the package holds exactly the expected files"
fi
if [ "$actual_directories" = "$expected_directories" ]; then
    pass "the package has no other directories than those of its files"
else
    diff <(echo "$expected_directories") <(echo "$actual_directories")
    fail "the package has no other directories than those of its files"
fi
if awk '$1 !~ /^[-d]/ || $2 != "root/root" {bad = 1} END {exit bad}' "$work/contents"; then
    pass "every entry is a plain file or directory owned by root"
else
    cat "$work/contents"
    fail "every entry is a plain file or directory owned by root"
fi

depends=$(dpkg-deb -f "$deb" Depends)
if [[ "$depends" == *libsdl2-2.0-0* && "$depends" == *libc6* ]]; then
    pass "Depends computed: $depends"
else
    fail "Depends computed with libsdl2 and libc6, got: '$depends'"
fi
section=$(dpkg-deb -f "$deb" Section)
maintainer=$(dpkg-deb -f "$deb" Maintainer)
if [ "$section" = games ] && [ "$maintainer" = "The dessin developers <dessin@example.org>" ]; then
    pass "section games, maintained by $maintainer"
else
    fail "section games and the maintainer, got: '$section', '$maintainer'"
fi

lintian --fail-on error,warning --display-level '>=warning' "$deb" >"$work/lintian" 2>&1
lintian_status=$?
cat "$work/lintian"
if [ "$lintian_status" -eq 0 ] && ! grep -q "^[EW]:" "$work/lintian"; then
    pass "lintian reports no error or warning"
else
    fail "lintian reports no error or warning"
fi

# --- The installed files and their validators ------------------------------------------------
root="$work/root"
dpkg-deb -x "$deb" "$root"
if desktop-file-validate "$root/usr/share/applications/dessin.desktop"; then
    pass "desktop-file-validate"
else
    fail "desktop-file-validate"
fi
if appstreamcli validate --no-net "$root/usr/share/metainfo/org.example.dessin.metainfo.xml" &&
    appstreamcli validate-tree --no-net "$root"; then
    pass "appstreamcli validate and validate-tree"
else
    fail "appstreamcli validate and validate-tree"
fi
for page in "$source_dir/data/dessin.6" "$root/usr/share/man/man6/dessin.6.gz"; do
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >"$work/man.out" 2>"$work/man.err"
    man_status=$?
    if [ "$man_status" -eq 0 ] && [ ! -s "$work/man.err" ] && grep -q 'EXIT STATUS' "$work/man.out"
    then
        pass "man --warnings renders ${page#"$work"} silently"
    else
        cat "$work/man.err"
        fail "man --warnings renders ${page#"$work"} silently (status $man_status)"
    fi
done

# --- The packaged game -----------------------------------------------------------------------
game="$root/usr/games/dessin"

# Neither a display nor a terminal: setsid also takes away any controlling terminal.
start_ns=$(date +%s%N)
env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 setsid -w "${launcher[@]}" "$game" </dev/null \
    >"$work/alone.out" 2>"$work/alone.err"
alone_status=$?
elapsed_ms=$((($(date +%s%N) - start_ns) / 1000000))
alone_lines=$(wc -l <"$work/alone.err")
if [ "$alone_status" -eq 1 ] && [ "$elapsed_ms" -lt 1000 ] && [ "$alone_lines" -eq 1 ] &&
    [ "$(wc -c <"$work/alone.err")" -gt 1 ] && [ ! -s "$work/alone.out" ]; then
    pass "with nowhere to show itself: status 1 after $elapsed_ms ms, stderr: $(cat "$work/alone.err")"
else
    echo "stderr:"
    cat "$work/alone.err"
    fail "with nowhere to show itself: status 1 within 1000 ms and one line on stderr" \
        "(got status $alone_status after $elapsed_ms ms, $alone_lines lines)"
fi

# In Xvfb, on a display number the server picks itself.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
if [ ! -s "$work/display" ]; then
    cat "$work/xvfb.log"
    fail "Xvfb started"
    finish
fi
export DISPLAY=":$(head -n 1 "$work/display")"
env -i PATH="$PATH" HOME="$work" DISPLAY="$DISPLAY" "${launcher[@]}" "$game" >"$work/game.out" \
    2>"$work/game.err" &
game_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^dessin$' 2>/dev/null | head -n 1)
if [ -n "$window" ] && [ "$(xdotool getwindowname "$window")" = dessin ]; then
    pass "the packaged game opens its window titled dessin"
else
    fail "the packaged game opens its window titled dessin"
    finish
fi
timeout 5 xdotool windowfocus --sync "$window"
# Return passes each information screen; on the board it does nothing.
for _ in 1 2; do
    xdotool key Return
    sleep 0.5
done
if kill -0 "$game_pid" 2>/dev/null; then
    pass "the game goes on after two Returns"
else
    fail "the game goes on after two Returns"
fi
xdotool key Escape
for _ in $(seq 100); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$game_pid" 2>/dev/null; then
    fail "the game ends on Escape within 10 s"
else
    wait "$game_pid"
    game_status=$?
    game_pid=""
    if [ "$game_status" -eq 0 ]; then
        pass "the game ends with status 0 on Escape"
    else
        cat "$work/game.err"
        fail "the game ends with status 0 on Escape (got $game_status)"
    fi
fi
finish
