#!/usr/bin/env bash
# Installs what is missing, builds the game for the browser into build-web/site (a static
# folder) and serves it on the loopback address, printing the address to open.
#   bash scripts/web.sh            build and serve on port 8080
#   bash scripts/web.sh --port N   build and serve on port N (0: any free port)
#   bash scripts/web.sh --build    build only
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
dessin_install_missing "${dessin_packages[@]}" "${dessin_web_packages[@]}"
dessin_source_date_epoch
dessin_install_node

serve=1
port=8080
while [ $# -gt 0 ]; do
    case $1 in
        --build) serve=0 ;;
        --port) port=$2; shift ;;
        *) echo "usage: bash scripts/web.sh [--build | --port N]" >&2; exit 2 ;;
    esac
    shift
done

# The font and icon generators run on this machine, from a native build of their own.
dessin_build_generators build-web make_font make_icon
# emcc's optimizer needs Debian's acorn, which a node not from Debian does not look for.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
toolchain=$(em-config EMSCRIPTEN_ROOT)/cmake/Modules/Platform/Emscripten.cmake
cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DDESSIN_WERROR=ON "${dessin_generators[@]}" > /dev/null
cmake --build build-web --parallel "$(nproc)"

[ $serve -eq 1 ] || exit 0
exec node scripts/serve_web.mjs build-web/site --port "$port"
