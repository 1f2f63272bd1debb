#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
dessin_install_missing "${dessin_packages[@]}" "${dessin_test_packages[@]}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDESSIN_TESTS=ON -DDESSIN_WERROR=ON > /dev/null
cmake --build build --parallel "$(nproc)"
cd build
ctest --output-on-failure --timeout 600 -j "$(nproc)"
