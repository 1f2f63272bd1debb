#!/usr/bin/env bash
# Builds every artefact the project ships twice, from two copies of the tree in folders of other
# names and lengths, the second a day later by its clock (and, as root, under another host name),
# and compares them byte for byte: the Debian package (and the arm64 one, on amd64), dessin.exe,
# the Windows installer and zip, and the files of the web site.
# A difference names the artefact, then each member that differs down through the archives
# inside it, with the listing lines (times, sizes, attributes) that differ. No artefact may hold
# the folder or the host name it was built under. Exits 1 on any difference or build path found.
#   bash tests/reproducible/rebuild_and_compare.sh [--keep DIR]   (DIR keeps both copies)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/setup.sh"
dessin_install_missing "${dessin_reproducible_packages[@]}"

if [ "${1:-}" = --keep ]; then
    work=$2
    rm -rf "$work" && mkdir -p "$work"
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi
first=$work/tree-built-first
second=$work/other-tree-built-a-day-later

# The tree as it stands (changes not yet committed included) with its history, so that the
# copies take the commit's date as a clone would.
copy_tree() {
    mkdir -p "$1"
    (cd "$root" && {
        git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
            if [ -e "$f" ]; then printf '%s\0' "$f"; fi
        done
        printf '.git\0'
    } | tar --null -T - -cf -) | tar -C "$1" -xf -
}

# Builds everything in $1, as $2 says, under the command prefix after them; the log stays beside
# the copy.
build_all() {
    local dir=$1 how=$2
    shift 2
    echo "== building $(basename "$dir")$how"
    if ! (cd "$dir" && env -u SOURCE_DATE_EPOCH "$@" bash -c \
        "bash scripts/package.sh && $arm64_package bash scripts/windows.sh &&
            bash scripts/web.sh --build" \
        > "$dir.log" 2>&1); then
        tail -n 40 "$dir.log"
        echo "the build in $(basename "$dir") failed"
        exit 1
    fi
}

# The arm64 package is cross-built on amd64 machines.
arm64_package=
[ "$(dpkg --print-architecture)" = amd64 ] && arm64_package="bash scripts/package.sh --arch arm64 &&"

copy_tree "$first"
copy_tree "$second"
build_all "$first" ""
# A host name of its own for the second build, which a root can give in a namespace of its own.
other_host=dessin-other-build-host
if [ "$(id -u)" -eq 0 ] && unshare --uts true 2> /dev/null; then
    build_all "$second" ", a day later, on host $other_host" unshare --uts \
        bash -c 'echo "$0" > /proc/sys/kernel/hostname && exec "$@"' "$other_host" faketime -f +1d
else
    other_host=
    build_all "$second" ", a day later" faketime -f +1d
fi

artefacts() {
    (cd "$1" && ls build-package/dessin_*.deb ${arm64_package:+build-package-arm64/dessin_*.deb} \
        build-windows/dessin.exe \
        build-windows/dessin-*-win64.exe build-windows/dessin-*-win64.zip && find build-web/site -type f | sort)
}

# Whether 7z should open $1 as an archive: the packages and their members, and the installer.
is_archive() {
    case $1 in *-win64.exe) return 0 ;; esac
    case $(file -b "$1") in
        "Debian binary package"* | "gzip compressed"* | "XZ compressed"* | "POSIX tar archive"* | \
            "Zip archive"*) return 0 ;;
    esac
    return 1
}

# Says how $2 and $3 differ, $1 naming them, and goes down into the members of an archive.
explain() {
    local name=$1 a=$2 b=$3
    cmp -s "$a" "$b" && return 0
    echo "DIFFERS: $name"
    is_archive "$a" || return 0
    local listing_a listing_b unpacked
    if ! listing_a=$(7z l -slt "$a") || ! listing_b=$(7z l -slt "$b"); then
        echo "    7z cannot list it"
        return 0
    fi
    diff <(echo "$listing_a" | sed -n '/^----------$/,$p') \
        <(echo "$listing_b" | sed -n '/^----------$/,$p') | sed 's/^/    /' || true
    unpacked=$(mktemp -d "$work/unpacked.XXXXXX")
    if ! 7z x -y -o"$unpacked/a" "$a" > /dev/null || ! 7z x -y -o"$unpacked/b" "$b" > /dev/null
    then
        echo "    7z cannot unpack it"
        return 0
    fi
    local member
    while IFS= read -r member; do
        if [ -f "$unpacked/a/$member" ] && [ -f "$unpacked/b/$member" ]; then
            explain "$name → $member" "$unpacked/a/$member" "$unpacked/b/$member"
        else
            echo "DIFFERS: $name → $member is in one build only"
        fi
    done < <(cd "$unpacked" && { (cd a && find . -type f); (cd b && find . -type f); } \
        | sed 's|^\./||' | sort -u)
}

# Whether $2, or a member of it at any depth, holds the text $3; $1 names it. An archive that 7z
# cannot unpack counts as holding it, since what it holds cannot be told.
holds_text() {
    local name=$1 file=$2 text=$3
    if grep -q -a -F -- "$text" "$file"; then
        echo "BUILD PATH: $name holds \"$text\""
        return 0
    fi
    is_archive "$file" || return 1
    local unpacked found=1
    unpacked=$(mktemp -d "$work/unpacked.XXXXXX")
    if ! 7z x -y -o"$unpacked" "$file" > /dev/null; then
        echo "UNREADABLE: 7z cannot unpack $name to look for \"$text\""
        return 0
    fi
    local member
    while IFS= read -r member; do
        holds_text "$name → $member" "$unpacked/$member" "$text" && found=0
    done < <(cd "$unpacked" && find . -type f | sed 's|^\./||' | sort)
    return $found
}

status=0
if [ "$(artefacts "$first")" != "$(artefacts "$second")" ]; then
    echo "the two builds made different files:"
    diff <(artefacts "$first") <(artefacts "$second") || true
    status=1
fi
echo "== comparing"
while IFS= read -r artefact; do
    if [ ! -f "$second/$artefact" ]; then
        continue
    elif cmp -s "$first/$artefact" "$second/$artefact"; then
        sha256sum "$first/$artefact" | sed "s|  $first/|  |"
    else
        explain "$artefact" "$first/$artefact" "$second/$artefact"
        status=1
    fi
    for dir in "$first" "$second"; do
        copy=$dir/$artefact
        [ -f "$copy" ] || continue
        holds_text "$artefact of $(basename "$dir")" "$copy" "$(basename "$dir")" && status=1
    done
    if [ -n "$other_host" ] && [ -f "$second/$artefact" ]; then
        holds_text "$artefact" "$second/$artefact" "$other_host" && status=1
    fi
done < <(artefacts "$first")

if [ $status -eq 0 ]; then
    echo "every artefact is the same in both builds, and none holds its build folder${other_host:+ or host name}"
fi
exit $status
