# Shared by scripts/play and scripts/test: the Debian packages and the incremental build.
# shellcheck shell=bash

KRIMPO_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# What building and playing need (the sound theme gives the fallback bell, qt6-wayland the
# native Wayland window); dpkg-dev and file let cpack work out the package's dependencies.
KRIMPO_PACKAGES=(
    cmake ninja-build g++ pkg-config dpkg-dev file
    qt6-base-dev qt6-wayland libsdl2-mixer-dev sound-theme-freedesktop libpulse-dev libsndfile1-dev libsamplerate0-dev
    libfontconfig-dev fonts-dejavu-core libgtest-dev libgmock-dev
)

# Installs the named Debian packages that are missing: directly as root, else through sudo.
krimpo_ensure_packages() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo=(sudo)
        else
            echo "krimpo: missing Debian packages: ${missing[*]}; as root run: apt-get install ${missing[*]}" >&2
            return 1
        fi
    fi
    echo "krimpo: installing ${missing[*]}" >&2
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
        "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null ||
        { echo "krimpo: could not install ${missing[*]}; as root run: apt-get install ${missing[*]}" >&2; return 1; }
}

# Configures the preset once, then builds incrementally.
krimpo_build() {
    local preset=$1
    shift
    local cache="$KRIMPO_ROOT/build/$preset/CMakeCache.txt"
    # A build folder made for another checkout (the tree was moved or copied) cannot be reused.
    if [ -f "$cache" ] && ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$KRIMPO_ROOT" "$cache"; then
        rm -rf "${KRIMPO_ROOT:?}/build/$preset"
    fi
    if [ ! -f "$cache" ]; then
        cmake -S "$KRIMPO_ROOT" --preset "$preset" >/dev/null || return 1
    fi
    (cd "$KRIMPO_ROOT" && cmake --build --preset "$preset" "$@")
}
