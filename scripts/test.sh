#!/usr/bin/env bash
# Installs what is missing, then builds everything with warnings as errors and runs every test:
# the Windows build's unit tests under Wine first, then the arm64 build's unit tests and package
# under qemu, then once as released (with the Windows and arm64 builds' end-to-end tests under
# Wine and qemu), once under AddressSanitizer with UndefinedBehaviorSanitizer, and once under
# ThreadSanitizer; then builds every artefact shipped twice and compares them, and runs the
# fuzzers for a minute each. Any sanitizer report fails the run.
# The Windows and arm64 builds are tested on amd64 only: elsewhere (on a 64-bit ARM machine, where
# the game's own build is the arm64 one) Wine cannot run the x86-64 Windows build.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
on_amd64=false
[ "$(dpkg --print-architecture)" = amd64 ] && on_amd64=true
if $on_amd64; then
    dessin_add_architecture arm64
    dessin_install_missing "${dessin_packages[@]}" "${dessin_test_packages[@]}" \
        "${dessin_windows_packages[@]}" "${dessin_arm64_packages[@]}" \
        "${dessin_web_test_packages[@]}"
else
    dessin_install_missing "${dessin_packages[@]}" "${dessin_test_packages[@]}" \
        "${dessin_web_test_packages[@]}"
fi
dessin_install_node

jobs=$(nproc)
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT

# Builds in $1 with the sanitizer $2 ("" for none), and the further CMake options after them, and
# runs the tests there.
build_and_test() {
    local dir=$1 sanitize=$2
    shift 2
    echo "== tests in $dir${sanitize:+ (sanitizer: $sanitize)}"
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDESSIN_TESTS=ON -DDESSIN_WERROR=ON \
        -DDESSIN_SANITIZE="$sanitize" "$@" > /dev/null
    cmake --build "$dir" --parallel "$jobs"
    (cd "$dir" && ctest --output-on-failure --timeout 600 -j "$jobs")
}

# The arm64 game and its unit tests, cross-built for release, the font and icon generators built
# natively first; the tests, and the package's, run under qemu-aarch64.
arm64_build_and_test() {
    local started=$SECONDS
    echo "== the arm64 build, its unit tests and package under qemu"
    dessin_build_generators build-arm64 make_font make_icon
    cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
        -DCMAKE_BUILD_TYPE=Release -DDESSIN_TESTS=ON -DDESSIN_WERROR=ON \
        "${dessin_generators[@]}" > /dev/null
    cmake --build build-arm64 --parallel "$jobs"
    (cd build-arm64 && ctest --output-on-failure --timeout 600 -j "$jobs")
    echo "== the arm64 build and its tests took $((SECONDS - started)) s"
}

if $on_amd64; then
    echo "== the Windows build, its unit tests under Wine"
    bash scripts/windows.sh --test
    arm64_build_and_test
    build_and_test build "" -DDESSIN_WINDOWS_BINARY="$PWD/build-windows/dessin.exe" \
        -DDESSIN_ARM64_BINARY="$PWD/build-arm64/dessin"
else
    echo "== skipped on $(dpkg --print-architecture): the Windows build (Wine here cannot run" \
        "x86-64 programs) and the cross-built arm64 one (this machine's own build is tested)"
    build_and_test build ""
fi

# The game silences stderr while its window is open, so sanitizer reports go to files.
export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/leaks.supp:print_suppressions=0"
build_and_test build-asan address
export TSAN_OPTIONS="log_path=$reports/tsan:second_deadlock_stack=1"
build_and_test build-tsan thread

if compgen -G "$reports/*" > /dev/null; then
    echo "sanitizer reports:"
    cat "$reports"/*
    exit 1
fi

# Every artefact the project ships, built twice from copies of the tree, a day apart.
bash tests/reproducible/rebuild_and_compare.sh

# The fuzzers, about a minute each; the README tells how to run them longer.
bash fuzz/run.sh
