# SPDX-FileCopyrightText: 2026 The Krimpo developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Shared by scripts/play and scripts/test: the Debian packages and the incremental build.
# shellcheck shell=bash

# Without a subshell or another program: a start with nothing to do runs only bash, ninja and
# the game, each of which costs its own start on a loaded machine.
krimpo_here=${BASH_SOURCE[0]%/*}
[ "$krimpo_here" = "${BASH_SOURCE[0]}" ] && krimpo_here=.
krimpo_from=$PWD
cd "$krimpo_here/.." && KRIMPO_ROOT=$PWD
cd "$krimpo_from" || exit 1

# Started through sudo, the build folder would belong to root and the next run as the user
# could not write to it. Root itself (no sudo) is fine.
if [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ] && [ "$(id -u)" -eq 0 ]; then
    echo "krimpo: run without sudo; the script asks for it itself" >&2
    exit 1
fi

# What dpkg has installed, asked once per run (one dpkg-query for all, not one a package); and
# what an earlier run found, kept as long as dpkg's database is unchanged since: a start with
# nothing to install asks dpkg nothing.
krimpo_configure=()
krimpo_dpkg_cache=${KRIMPO_DPKG_CACHE:-$KRIMPO_ROOT/build/.dpkg-checked}
krimpo_dpkg_status=${KRIMPO_DPKG_STATUS:-/var/lib/dpkg/status}
declare -A krimpo_have=()
krimpo_have_loaded=0

krimpo_cache_valid() {
    [ -f "$krimpo_dpkg_cache" ] && [ "$krimpo_dpkg_cache" -nt "$krimpo_dpkg_status" ]
}

# Sets krimpo_cached to the rest of the cache's line that starts with the given word.
krimpo_cache_line() {
    local line
    krimpo_cache_valid || return 1
    while IFS= read -r line; do
        if [ "${line%% *}" = "$1" ]; then
            krimpo_cached=${line#* }
            return 0
        fi
    done <"$krimpo_dpkg_cache"
    return 1
}

# Whether an earlier run found exactly this list installed.
krimpo_cache_has() {
    local line
    krimpo_cache_valid || return 1
    while IFS= read -r line; do
        [ "$line" = "ok $*" ] && return 0
    done <"$krimpo_dpkg_cache"
    return 1
}

krimpo_load_installed() {
    [ "$krimpo_have_loaded" -eq 1 ] && return 0
    local status name
    while read -r status name; do
        [ "$status" = ii ] && krimpo_have[${name%%:*}]=1
    done < <(dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package}\n' 2>/dev/null)
    krimpo_have_loaded=1
}

krimpo_installed() {
    krimpo_load_installed
    [ -n "${krimpo_have[$1]:-}" ]
}

# Notes that the given list was found installed. A cache older than dpkg's database starts
# anew.
krimpo_cache_add() {
    mkdir -p "$(dirname "$krimpo_dpkg_cache")"
    if ! krimpo_cache_valid; then
        echo "jack $krimpo_jack_headers" >"$krimpo_dpkg_cache"
    fi
    echo "ok $*" >>"$krimpo_dpkg_cache"
}

# SDL_mixer's headers want JACK's, from jack1 or from jackd2, and the two exclude each other.
# Left to choose, apt takes jack1's, which would replace the jackd2 library that every
# PipeWire desktop has; so jack1's only where its library is there already.
if krimpo_cache_line jack; then
    krimpo_jack_headers=$krimpo_cached
else
    if krimpo_installed libjack0 || krimpo_installed libjack-dev; then
        krimpo_jack_headers=libjack-dev
    else
        krimpo_jack_headers=libjack-jackd2-dev
    fi
fi

# What building and playing need (the sound theme gives the fallback bell, qt6-wayland the
# native Wayland window, fonts-dejavu-core the one font the program draws with); the tests
# need GoogleTest and GMock besides.
KRIMPO_PACKAGES=(
    cmake ninja-build g++ pkg-config dpkg-dev file
    qt6-base-dev qt6-wayland libsdl2-mixer-dev "$krimpo_jack_headers" sound-theme-freedesktop
    libpulse-dev libsndfile1-dev libsamplerate0-dev libdbus-1-dev
    libfontconfig-dev fonts-dejavu-core
)
KRIMPO_TEST_FRAMEWORKS=(libgtest-dev libgmock-dev)

# The packages the scripts installed, one a line, for taking them off again (docs/development.md).
KRIMPO_INSTALLED_LIST=${KRIMPO_INSTALLED_LIST:-$KRIMPO_ROOT/build/installed-packages}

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
    krimpo_cache_has "$@" && return 0
    for p in "$@"; do
        krimpo_installed "$p" || missing+=("$p")
    done
    if [ ${#missing[@]} -eq 0 ]; then
        krimpo_cache_add "$@"
        return 0
    fi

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
    [ "$status" -eq 0 ] && krimpo_cache_add "$@"
}

# The install itself, through $sudo as krimpo_ensure_packages set it up. Returns 2 when it
# refused because a package would have to be removed.
krimpo_apt_install() {
    local -
    set -o pipefail
    local apt=(env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=1200)
    "${sudo[@]}" "${apt[@]}" update -qq || return 1
    # A simulation needs no root and names what a real install would remove (so it goes without
    # --no-remove, which would only fail it); the real install below carries --no-remove.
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
    # apt's own summary and disk lines as it prints them, then its progress; the rest goes to
    # the log.
    "${sudo[@]}" "${apt[@]}" install -y --no-remove --no-install-recommends "$@" 2>&1 | tee "$log" |
        krimpo_apt_progress || status=${PIPESTATUS[0]}
    if [ "$status" -ne 0 ]; then
        tail -n 20 "$log" >&2
    else
        # The packages new to the machine ("Inst name (version ...)"; an upgrade shows the old
        # version in brackets first), added to the list of those the scripts installed.
        mkdir -p "$(dirname "$KRIMPO_INSTALLED_LIST")"
        { sed -n 's/^Inst \([^ ]*\) (.*/\1/p' <<<"$plan"; cat "$KRIMPO_INSTALLED_LIST" 2>/dev/null || true; } |
            sort -u >"$KRIMPO_INSTALLED_LIST.new" && mv "$KRIMPO_INSTALLED_LIST.new" "$KRIMPO_INSTALLED_LIST"
    fi
    rm -f "$log"
    return "$status"
}

# Filters apt-get install's output: its summary and disk lines as they come, then, at most every
# KRIMPO_PROGRESS_EVERY seconds (10) and also when apt prints nothing for that long, how far it
# got: packages downloaded, unpacked and set up, of those the summary announced.
krimpo_apt_progress() {
    local every=${KRIMPO_PROGRESS_EVERY:-10} line total=0 got=0 unpacked=0 set_up=0 last=$SECONDS
    local start=$SECONDS
    local n u rc
    while :; do
        line= rc=0
        IFS= read -r -t "$((every > 0 ? every : 1))" line || rc=$?
        # A time-out gives a status over 128; the end, one up to 128 and no half line.
        if [ "$rc" -ne 0 ] && [ "$rc" -le 128 ] && [ -z "$line" ]; then
            break
        fi
        case $line in
        [0-9]*" upgraded, "*" newly installed, "*)
            echo "$line" >&2
            u=${line%% upgraded,*}
            n=${line#*upgraded, }
            n=${n%% newly installed*}
            total=$((u + n))
            ;;
        "Need to get "* | "After this operation"*) echo "$line" >&2 ;;
        Get:*) got=$((got + 1)) ;;
        "Unpacking "*) unpacked=$((unpacked + 1)) ;;
        "Setting up "*) set_up=$((set_up + 1)) ;;
        esac
        if [ "$total" -gt 0 ] && [ $((SECONDS - last)) -ge "$every" ]; then
            echo "krimpo: installing, $(krimpo_since "$start"): of $total packages $got downloaded, $unpacked unpacked, $set_up set up" >&2
            last=$SECONDS
        fi
    done
}

# How the phases name a preset's build.
krimpo_build_name() {
    case $1 in
    asan) echo "sanitizer build (ASan + UBSan)" ;;
    *) echo "$1 build" ;;
    esac
}

# Configures the preset once, then builds incrementally; says "building" only when there is
# something to build. KRIMPO_TESTS (ON by default) is the BUILD_TESTING of a folder made here;
# ON also turns the tests on in a folder made without them, OFF leaves a folder with them as
# it is.
krimpo_build() {
    local preset=$1
    shift
    local dir="$KRIMPO_ROOT/build/$preset"
    local cache="$dir/CMakeCache.txt" tests=${KRIMPO_TESTS:-ON}
    # A build folder made for another checkout (the tree was moved or copied) cannot be reused.
    # Which checkout made it, the scripts note beside CMake's cache (read without a program);
    # for a folder made otherwise, CMake's cache says.
    local source=
    [ -f "$dir/.krimpo-source" ] && IFS= read -r source <"$dir/.krimpo-source"
    if [ -f "$cache" ] && [ "$source" != "$KRIMPO_ROOT" ]; then
        if grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$KRIMPO_ROOT" "$cache"; then
            echo "$KRIMPO_ROOT" >"$dir/.krimpo-source"
        else
            rm -rf "${dir:?}"
        fi
    fi
    krimpo_configure=()
    if [ ! -f "$cache" ]; then
        krimpo_configure=("-DBUILD_TESTING=$tests")
    elif [ "$tests" = ON ] && grep -qx 'BUILD_TESTING:BOOL=OFF' "$cache"; then
        krimpo_configure=(-DBUILD_TESTING=ON)
    elif [[ $'\n'$(ninja -C "$dir" -n "$@" 2>/dev/null) == *$'\n''ninja: no work to do.' ]]; then
        return 0
    fi
    krimpo_phase "building the $(krimpo_build_name "$preset")" krimpo_configure_and_build "$preset" "$@"
}

# Whether the game in the default build may be out of date against the files it is built from or
# the packages: true unless a build marked by krimpo_game_built is newer than every one of them.
# Cheaper than ninja's own check, which stats thousands of files, headers included: on a daily
# start that took a third of the time to the window.
krimpo_game_stale() {
    local built="$KRIMPO_ROOT/build/default/.game-built"
    [ ! -f "$built" ] || [ ! -x "$KRIMPO_ROOT/build/default/src/main/krimpo" ] ||
        [ "$krimpo_dpkg_status" -nt "$built" ] ||
        [ -n "$(find "$KRIMPO_ROOT"/{src,assets,cmake,CMakeLists.txt,CMakePresets.json} \
            -newer "$built" -print -quit 2>/dev/null)" ]
}

# Marks the game built from the files as they were at the given time ($EPOCHREALTIME when the
# build started): a file changed while it ran still counts as newer.
krimpo_game_built() {
    touch -d "@$1" "$KRIMPO_ROOT/build/default/.game-built"
}

# With KRIMPO_BUILD_LOG set, the compiler's output goes to that file, with a line of progress at
# most every 10 s, and only its end is shown when the build fails.
krimpo_configure_and_build() {
    if [ -z "${KRIMPO_BUILD_LOG:-}" ]; then
        krimpo_cmake_build "$@"
        return
    fi
    mkdir -p "$(dirname "$KRIMPO_BUILD_LOG")"
    local -
    set -o pipefail
    if ! krimpo_cmake_build "$@" 2>&1 | tee "$KRIMPO_BUILD_LOG" | krimpo_build_progress; then
        tail -n 30 "$KRIMPO_BUILD_LOG" >&2
        echo "krimpo: the build failed (full log: $KRIMPO_BUILD_LOG)" >&2
        return 1
    fi
}

# Ninja's "[12/171] Building ..." lines, as "step 12 of 171" at most every 10 s.
krimpo_build_progress() {
    local line last=$SECONDS start=$SECONDS step=
    while IFS= read -r line; do
        case $line in
        "["[0-9]*/[0-9]*"]"*) step=${line%%]*} step=${step#[} ;;
        esac
        if [ -n "$step" ] && [ $((SECONDS - last)) -ge 10 ]; then
            echo "krimpo: building, $(krimpo_since "$start"): step ${step%/*} of ${step#*/}" >&2
            last=$SECONDS
        fi
    done
}

krimpo_cmake_build() {
    local preset=$1 t targets=()
    shift
    for t in "$@"; do
        targets+=(--target "$t")
    done
    (
        cd "$KRIMPO_ROOT" || exit 1
        if [ ${#krimpo_configure[@]} -gt 0 ]; then
            cmake --preset "$preset" "${krimpo_configure[@]}" >/dev/null || exit 1
            echo "$KRIMPO_ROOT" >"build/$preset/.krimpo-source"
        fi
        cmake --build --preset "$preset" "${targets[@]}"
    )
}

# The lines that say why tests failed (GoogleTest's failures, sanitizer reports, CTest's
# timeouts), gathered from a phase's log: a long run's output is often read only at its end.
krimpo_failure_lines() {
    local name=$1 log=$2 lines
    lines=$(grep -E -A4 ': Failure$|^\[  FAILED  \] [^ ]+\.|ERROR: (Address|Leak)Sanitizer|runtime error:|\*\*\*Timeout|\*\*\*Exception' "$log" |
        grep -v '^\[ RUN' | head -n 40) || true
    if [ -n "$lines" ]; then
        echo "krimpo: $name: why (the first 40 lines of it):"
        printf '%s\n' "$lines" | sed 's/^/    /'
    fi
}

# One line for a build's tests from CTest's output (a file) and its exit status: how many
# passed, or which failed.
krimpo_summarise_tests() {
    local name=$1 log=$2 status=$3 total failed skipped
    total=$(sed -n 's/^[0-9]*% tests passed, [0-9]* tests\{0,1\} failed out of \([0-9]*\)$/\1/p' "$log" | tail -n1)
    if [ -z "$total" ]; then
        echo "krimpo: $name: FAILED: the tests did not run to the end (see above)"
        return
    fi
    # "  12 - special_files_Close (Failed)" after CTest's "The following tests FAILED:".
    failed=$(sed -n '/^The following tests FAILED:/,/^[^[:space:]]/s/^[[:space:]]*[0-9]* - \(.*\)$/\1/p' "$log" |
        paste -sd, - | sed 's/,/, /g')
    skipped=$(sed -n '/^The following tests did not run:/,/^[^[:space:]]/s/^[[:space:]]*[0-9]* - //p' "$log" | wc -l)
    local tail=""
    [ "$skipped" -gt 0 ] && tail=" ($skipped of them skipped)"
    if [ -n "$failed" ]; then
        local n
        n=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of [0-9]*$/\1/p' "$log" | tail -n1)
        echo "krimpo: $name: FAILED: $n of $total tests failed: $failed"
    elif [ "$status" -ne 0 ]; then
        echo "krimpo: $name: FAILED: CTest ended with status $status (see above)"
    else
        echo "krimpo: $name: passed: all $total tests$tail"
    fi
}
