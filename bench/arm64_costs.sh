#!/usr/bin/env bash
# The operation costs of the arm64 build, for the record: installs what is missing, cross-builds
# operation_costs for arm64 in build-bench-arm64 (the font and icon generators natively first),
# runs it under qemu-aarch64 in a private Xvfb server, prints its results and writes them to
# bench/results_arm64_qemu.md. qemu translates every instruction, baselines included, so these
# times tell nothing of a real ARM machine's speed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
source bench/private_xvfb.sh
dessin_add_architecture arm64
dessin_install_missing "${dessin_packages[@]}" "${dessin_arm64_packages[@]}" \
    libbenchmark-dev:arm64 libxtst-dev:arm64 xvfb xauth

build=build-bench-arm64
cmake -S . -B "$build/native" -DCMAKE_BUILD_TYPE=Release -DDESSIN_TESTS=OFF > /dev/null
cmake --build "$build/native" --parallel "$(nproc)" --target make_font make_icon > /dev/null
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
    -DCMAKE_BUILD_TYPE=Release -DDESSIN_BENCH=ON -DDESSIN_TESTS=OFF \
    -DDESSIN_MAKE_FONT="$PWD/$build/native/make_font" \
    -DDESSIN_MAKE_ICON="$PWD/$build/native/make_icon" > /dev/null
cmake --build "$build" --parallel "$(nproc)" --target operation_costs > /dev/null

bench_start_xvfb_in_temporary_work

echo "operation costs under qemu-aarch64..." >&2
if ! qemu-aarch64 "$build/bench/operation_costs" > "$work/costs.log" 2> "$work/costs.err"; then
    cat "$work/costs.err" >&2
    exit 1
fi
processor=$(grep -m 1 'model name' /proc/cpuinfo | sed 's/.*: //')
{
    echo "# Operation costs of the arm64 build under qemu-aarch64"
    echo
    echo "Measured on $(date -u +%Y-%m-%d) with \`bench/arm64_costs.sh\`: the arm64 build run under"
    echo "$(qemu-aarch64 --version | head -n 1), on $processor ($(nproc) cores)."
    echo "For the record only: qemu translates every instruction, the baselines' too, so neither"
    echo "the times nor their ratios are those of a real ARM machine."
    echo
    echo "| measure | value |"
    echo "|---|---|"
    awk '$1 == "result" { printf "| %s | %s |\n", $2, $3 }' "$work/costs.log"
} > bench/results_arm64_qemu.md
cat bench/results_arm64_qemu.md
