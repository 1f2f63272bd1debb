#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
dessin_install_missing "${dessin_packages[@]}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDESSIN_TESTS=OFF > /dev/null
cmake --build build --parallel "$(nproc)" --target dessin
exec build/dessin
