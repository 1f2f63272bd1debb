#!/usr/bin/env bash
# Installs what is missing, then builds the game for 64-bit Windows with MinGW-w64:
# build-windows/dessin.exe, the installer build-windows/dessin-<version>-win64.exe and the zip
# build-windows/dessin-<version>-win64.zip, the same bytes from every build of one commit, and
# prints their SHA-256. The font generator runs on this machine, so it is
# built first, natively, in build-windows/native. With --test, also runs the unit tests of the
# Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
dessin_install_missing "${dessin_packages[@]}" "${dessin_windows_packages[@]}"
dessin_source_date_epoch

run_tests=false
[ "${1:-}" = --test ] && run_tests=true
jobs=$(nproc)

dessin_build_generators build-windows make_font
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DDESSIN_WERROR=ON -DDESSIN_TESTS="$([ $run_tests = true ] && echo ON || echo OFF)" \
    "${dessin_generators[@]}" > /dev/null
cmake --build build-windows --parallel "$jobs"
(cd build-windows && cpack > /dev/null)
dessin_print_checksums build-windows/dessin.exe build-windows/dessin-*-win64.exe \
    build-windows/dessin-*-win64.zip

if $run_tests; then
    export WINEPREFIX="$PWD/build-windows/wine" WINEDEBUG=-all
    # The prefix is made once, before the tests start in it side by side.
    /usr/lib/wine/wine64 wineboot -i > /dev/null 2>&1
    status=0
    (cd build-windows && ctest --output-on-failure --timeout 300 -j "$jobs") || status=$?
    /usr/lib/wine/wineserver -k 2> /dev/null || true
    exit $status
fi
