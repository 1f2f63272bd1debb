#!/usr/bin/env bash
# Installs the Debian packages that building, playing and testing need, when any is missing.
# Sourced by play.sh, test.sh and package.sh; quick when everything is already there.
set -euo pipefail

dessin_packages=(
    g++ cmake make pkg-config
    libsdl2-dev libx11-dev libfreetype-dev fonts-pc zlib1g-dev libncurses-dev
)
# Making the Debian package: dpkg-shlibdeps computes its dependencies, CPack needs file.
dessin_package_packages=(
    dpkg-dev file
)
# Building for 64-bit ARM on amd64 (package.sh --arch arm64, and its tests in test.sh): the cross
# compiler, the arm64 libraries through multiarch, and qemu to run the arm64 programs.
dessin_arm64_packages=(
    g++-aarch64-linux-gnu qemu-user libc6:arm64
    libsdl2-dev:arm64 libx11-dev:arm64 zlib1g-dev:arm64 libncurses-dev:arm64
)
# Fuzzing (fuzz/run.sh): clang and its libFuzzer runtime.
dessin_fuzz_packages=(
    clang libclang-rt-14-dev
)
# Building for Windows (windows.sh): the MinGW-w64 cross compiler, GoogleTest's sources, NSIS and
# zip for the installer and the zip, Wine to run the Windows build's tests, unzip to read the zip.
dessin_windows_packages=(
    g++-mingw-w64-x86-64-posix googletest nsis zip unzip wine64
)
# The browser build and its tests: Emscripten and the JavaScript parser its optimizer needs,
# and the browser the tests drive.
dessin_web_packages=(
    emscripten node-acorn
)
dessin_web_test_packages=(
    "${dessin_web_packages[@]}" chromium
)
# Checking that two builds of one commit make the same bytes (tests/reproducible/): git for the
# commit's date, faketime for a build on another day, 7z to look inside the archives.
dessin_reproducible_packages=(
    git faketime p7zip-full file
)
dessin_test_packages=(
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    libxtst-dev xvfb xauth openbox tmux
    "${dessin_package_packages[@]}" lintian desktop-file-utils appstream man-db xdotool
    sway grim wtype nlohmann-json3-dev ncurses-term
    xterm rxvt-unicode stterm kitty alacritty
    clang-format valgrind
    "${dessin_fuzz_packages[@]}"
    "${dessin_reproducible_packages[@]}"
)

dessin_install_missing() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
}

# Lets apt install the libraries of another architecture beside this machine's own (multiarch);
# the next apt-get update fetches their lists.
dessin_add_architecture() {
    if [ "$1" = "$(dpkg --print-architecture)" ] || dpkg --print-foreign-architectures | grep -qx "$1"
    then
        return 0
    fi
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "adding the architecture $1"
    "${sudo[@]}" dpkg --add-architecture "$1"
}

# Node.js and npm, from Debian, only when the commands are missing: a node installed otherwise
# is used as it is.
dessin_install_node() {
    local wanted=()
    command -v node > /dev/null || wanted+=(nodejs)
    command -v npm > /dev/null || wanted+=(npm)
    [ ${#wanted[@]} -eq 0 ] || dessin_install_missing "${wanted[@]}"
}

# The time every artefact carries: SOURCE_DATE_EPOCH when it is set, else the committer date of
# the checked-out commit, else (a tree without its history) the newest of its files. CMake,
# CPack, the MinGW-w64 linker and NSIS take it from the environment, so that two builds of one
# commit make the same bytes on any day.
dessin_source_date_epoch() {
    if [ -z "${SOURCE_DATE_EPOCH:-}" ] && [ -e .git ]; then
        dessin_install_missing git
        SOURCE_DATE_EPOCH=$(git -c safe.directory="$PWD" log -1 --format=%ct 2> /dev/null || true)
    fi
    if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
        SOURCE_DATE_EPOCH=$(find . -path './build*' -prune -o -type f -printf '%T@\n' \
            | sort -n | tail -n 1 | cut -d . -f 1)
    fi
    export SOURCE_DATE_EPOCH
}

# Prints the SHA-256 of each file given, so that a release can be checked against a rebuild.
dessin_print_checksums() {
    echo "SHA-256:"
    sha256sum "$@"
}

# Builds natively, in $1/native, the generators named after it (make_font, make_icon) that a
# build for another system runs on this machine, and sets dessin_generators to the CMake options
# that name them (DESSIN_MAKE_FONT, DESSIN_MAKE_ICON).
dessin_build_generators() {
    local native=$1/native generator
    shift
    cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release -DDESSIN_TESTS=OFF > /dev/null
    cmake --build "$native" --parallel "$(nproc)" --target "$@"
    dessin_generators=()
    for generator in "$@"; do
        dessin_generators+=(-DDESSIN_${generator^^}="$PWD/$native/$generator")
    done
}
