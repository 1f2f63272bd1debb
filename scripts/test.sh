#!/usr/bin/env bash
# Installs what is missing, then builds everything with warnings as errors and runs every test:
# the Windows build's unit tests under Wine first, then once as released (with the Windows build's
# end-to-end tests under Wine), once under AddressSanitizer with UndefinedBehaviorSanitizer, and
# once under ThreadSanitizer; then builds every artefact shipped twice and compares them, and runs
# the fuzzers for a minute each. Any sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
dessin_install_missing "${dessin_packages[@]}" "${dessin_test_packages[@]}" \
    "${dessin_windows_packages[@]}" "${dessin_web_test_packages[@]}"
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

echo "== the Windows build, its unit tests under Wine"
bash scripts/windows.sh --test
build_and_test build "" -DDESSIN_WINDOWS_BINARY="$PWD/build-windows/dessin.exe"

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
