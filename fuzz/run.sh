#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and UndefinedBehaviorSanitizer
# in build-fuzz, then runs each for a bounded time, starting from its committed seeds in
# fuzz/corpus/<target> and from what earlier runs found (build-fuzz/corpus/<target>). Fails on
# any crash, sanitizer report, leak, hang or excess of memory, leaving the input that caused it
# in build-fuzz/artifacts. Prints the executions of each target.
#
# Usage: bash fuzz/run.sh [SECONDS_PER_TARGET] [TARGET...]
#   SECONDS_PER_TARGET defaults to 60; TARGET is printing, line_editor or terminal_keys (all
#   three by default).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
dessin_install_missing "${dessin_packages[@]}" "${dessin_fuzz_packages[@]}"

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(printing line_editor terminal_keys)

build=build-fuzz
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDESSIN_TESTS=OFF -DDESSIN_FUZZ=ON -DDESSIN_WERROR=ON -DDESSIN_SANITIZE= > /dev/null
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]/%/_fuzzer}"

# Reports go to the log, and any of them ends the run with a failure.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
unset LSAN_OPTIONS

mkdir -p "$build/artifacts"
summary=()
status=0
for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    log="$build/$target.log"
    mkdir -p "$corpus"
    echo "== fuzzing $target for $seconds s"
    # New inputs go to the build's corpus; the committed seeds are only read.
    if "$build/fuzz/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$target-" "$corpus" "fuzz/corpus/$target" \
        > "$log" 2>&1; then
        result=ok
    else
        result=FAILED
        status=1
        tail -n 60 "$log"
    fi
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    summary+=("$(printf '%-14s %-7s %12s executions in %s s' "$target" "$result" \
        "${executions:-?}" "$seconds")")
done

echo "== fuzzing summary"
printf '%s\n' "${summary[@]}"
exit "$status"
