# SPDX-FileCopyrightText: 2026 The Krimpo developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Shared by scripts/play and scripts/test: the Debian packages and the incremental build.
# shellcheck shell=bash

KRIMPO_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Started through sudo, the build folder would belong to root and the next run as the user
# could not write to it. Root itself (no sudo) is fine.
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    echo "krimpo: run without sudo; the script asks for it itself" >&2
    exit 1
fi

krimpo_installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# SDL_mixer's headers want JACK's, from jack1 or from jackd2, and the two exclude each other.
# Left to choose, apt takes jack1's, which would replace the jackd2 library that every
# PipeWire desktop has; so jack1's only where its library is there already.
if krimpo_installed libjack0 || krimpo_installed libjack-dev; then
    krimpo_jack_headers=libjack-dev
else
    krimpo_jack_headers=libjack-jackd2-dev
fi

# What building and playing need (the sound theme gives the fallback bell, qt6-wayland the
# native Wayland window, fonts-dejavu-core the one font the program draws with).
KRIMPO_PACKAGES=(
    cmake ninja-build g++ pkg-config dpkg-dev file
    qt6-base-dev qt6-wayland libsdl2-mixer-dev "$krimpo_jack_headers" sound-theme-freedesktop
    libpulse-dev libsndfile1-dev libsamplerate0-dev libdbus-1-dev
    libfontconfig-dev fonts-dejavu-core libgtest-dev libgmock-dev
)

# "75 s", "2 min 5 s": the time since the given value of $SECONDS.
krimpo_since() {
    local s=$((SECONDS - $1))
    if [ "$s" -lt 60 ]; then
        echo "$s s"
    else
        echo "$((s / 60)) min $((s % 60)) s"
    fi
}

# Runs a command as one phase of the script: its name before, its duration after; of a name
# "what: details", the details are said only before. A command that returns 2 has said itself
# why it stopped.
krimpo_phase() {
    local name=$1 start=$SECONDS status=0
    shift
    echo "krimpo: $name" >&2
    "$@" || status=$?
    if [ "$status" -eq 0 ]; then
        echo "krimpo: ${name%%: *}: done in $(krimpo_since "$start")" >&2
    elif [ "$status" -ne 2 ]; then
        echo "krimpo: ${name%%: *}: failed after $(krimpo_since "$start")" >&2
    fi
    return "$status"
}

# Installs the named Debian packages that are missing: directly as root, else through sudo.
# Never removes a package: when one would have to go, nothing is installed.
krimpo_ensure_packages() {
    local missing=() p
    for p in "$@"; do
        krimpo_installed "$p" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local advice="as root run: apt-get install --no-install-recommends --no-remove ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo=(sudo)
        else
            echo "krimpo: missing Debian packages: ${missing[*]}; $advice" >&2
            return 1
        fi
    fi
    local status=0
    krimpo_phase "installing ${#missing[@]} packages: ${missing[*]}" \
        krimpo_apt_install "${missing[@]}" || status=$?
    # 2: the refusal has said all there is to say.
    if [ "$status" -eq 1 ]; then
        echo "krimpo: could not install ${missing[*]}; $advice" >&2
    fi
    [ "$status" -eq 0 ]
}

# The install itself, through $sudo as krimpo_ensure_packages set it up. Returns 2 when it
# refused because a package would have to be removed.
krimpo_apt_install() {
    local -
    set -o pipefail
    local apt=(env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=1200)
    "${sudo[@]}" "${apt[@]}" update -qq || return 1
    # A simulation needs no root and names what a real install would remove.
    local plan removals
    plan=$(apt-get -s install --no-install-recommends "$@" 2>&1) || {
        grep '^E:' <<<"$plan" >&2
        return 1
    }
    removals=$(sed -n 's/^Remv \([^ ]*\).*/\1/p' <<<"$plan" | tr '\n' ' ')
    if [ -n "$removals" ]; then
        echo "krimpo: not installing anything: apt would have to remove ${removals% } from this machine" >&2
        return 2
    fi
    local log status=0
    log=$(mktemp)
    # apt's own summary and disk lines, as it prints them; the rest goes to the log.
    "${sudo[@]}" "${apt[@]}" install -y --no-remove --no-install-recommends "$@" 2>&1 | tee "$log" |
        { grep --line-buffered -E '^[0-9]+ upgraded, |^Need to get |^After this operation' >&2 || true; } ||
        status=${PIPESTATUS[0]}
    if [ "$status" -ne 0 ]; then
        tail -n 20 "$log" >&2
    fi
    rm -f "$log"
    return "$status"
}

# How the phases name a preset's build.
krimpo_build_name() {
    case $1 in
    asan) echo "sanitizer build (ASan + UBSan)" ;;
    *) echo "$1 build" ;;
    esac
}

# Configures the preset once, then builds incrementally; says "building" only when there is
# something to build.
krimpo_build() {
    local preset=$1
    shift
    local dir="$KRIMPO_ROOT/build/$preset"
    local cache="$dir/CMakeCache.txt"
    # A build folder made for another checkout (the tree was moved or copied) cannot be reused.
    if [ -f "$cache" ] && ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$KRIMPO_ROOT" "$cache"; then
        rm -rf "${dir:?}"
    fi
    if [ -f "$cache" ] && ninja -C "$dir" -n "$@" 2>/dev/null | grep -qx 'ninja: no work to do.'; then
        return 0
    fi
    krimpo_phase "building the $(krimpo_build_name "$preset")" krimpo_configure_and_build "$preset" "$@"
}

# With KRIMPO_BUILD_LOG set, the compiler's output goes to that file, and only its end is
# shown when the build fails.
krimpo_configure_and_build() {
    if [ -z "${KRIMPO_BUILD_LOG:-}" ]; then
        krimpo_cmake_build "$@"
    elif ! krimpo_cmake_build "$@" >"$KRIMPO_BUILD_LOG" 2>&1; then
        tail -n 30 "$KRIMPO_BUILD_LOG" >&2
        echo "krimpo: the build failed (full log: $KRIMPO_BUILD_LOG)" >&2
        return 1
    fi
}

krimpo_cmake_build() {
    local preset=$1 t targets=()
    shift
    for t in "$@"; do
        targets+=(--target "$t")
    done
    (
        cd "$KRIMPO_ROOT" || exit 1
        if [ ! -f "build/$preset/CMakeCache.txt" ]; then
            cmake --preset "$preset" >/dev/null || exit 1
        fi
        cmake --build --preset "$preset" "${targets[@]}"
    )
}
