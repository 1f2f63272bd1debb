#!/usr/bin/env bash
# Installs what is missing, builds the game for release with Debian's hardening flags and makes
# its Debian package: build-package/dessin_<version>_<arch>.deb, the same bytes from every build
# of one commit; prints its SHA-256.
set -euo pipefail
cd "$(dirname "$0")/.."
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
source scripts/setup.sh
dessin_install_missing "${dessin_packages[@]}" "${dessin_package_packages[@]}"
dessin_source_date_epoch
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DDESSIN_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" > /dev/null
cmake --build build-package --parallel "$(nproc)"
(cd build-package && cpack -G DEB > /dev/null)
dessin_print_checksums build-package/dessin_*.deb
