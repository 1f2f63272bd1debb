#!/usr/bin/env bash
# Installs what is missing, builds the game for release with Debian's hardening flags and makes
# its Debian package: build-package/dessin_<version>_<arch>.deb, the same bytes from every build
# of one commit; prints its SHA-256.
# With --arch arm64, on an amd64 machine, cross-builds it for 64-bit ARM instead, with the arm64
# libraries of Debian's multiarch, into build-package-arm64/; the font and icon generators run
# on this machine, so they are built first, natively, in build-package-arm64/native.
set -euo pipefail
cd "$(dirname "$0")/.."
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
source scripts/setup.sh

native=$(dpkg --print-architecture)
arch=$native
if [ "${1:-}" = --arch ]; then
    arch=${2:?"--arch needs an architecture: arm64"}
fi

# Builds for release with Debian's flags in $1, with the further CMake options after it, makes
# the package there and prints its SHA-256.
build_package() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
        -DDESSIN_TESTS=OFF "$@" \
        -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
        -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" > /dev/null
    cmake --build "$dir" --parallel "$(nproc)"
    (cd "$dir" && cpack -G DEB > /dev/null)
    dessin_print_checksums "$dir"/dessin_*.deb
}

if [ "$arch" = "$native" ]; then
    dessin_install_missing "${dessin_packages[@]}" "${dessin_package_packages[@]}"
    dessin_source_date_epoch
    build_package build-package
    exit
fi

if [ "$arch" != arm64 ] || [ "$native" != amd64 ]; then
    echo "package.sh: only the arm64 package can be cross-built, from amd64" >&2
    exit 2
fi
dessin_add_architecture arm64
dessin_install_missing "${dessin_packages[@]}" "${dessin_package_packages[@]}" \
    "${dessin_arm64_packages[@]}"
dessin_source_date_epoch
dessin_build_generators build-package-arm64 make_font make_icon
# The flags Debian gives an arm64 build (its own hardening, none of amd64's).
export DEB_HOST_ARCH=arm64
build_package build-package-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
    "${dessin_generators[@]}"
