#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The Krimpo developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# scripts/play's daily start leaves out the build only while nothing the game is built from,
# and no package, has changed since the last build: a tree of stand-in files per case.
set -u
common=$(cd "$(dirname "$0")/../../scripts" && pwd)/common.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A checkout built a minute ago, with its package database older still; the scripts take the
# checkout from where common.sh lies.
fresh() {
    rm -rf "$work/tree" && mkdir -p "$work/tree"/{scripts,src/main,assets/data,cmake,build/default/src/main}
    cp "$common" "$work/tree/scripts/"
    cd "$work/tree" || exit 1
    touch -d '-2 min' src/main/main.cpp assets/data/x.bmp cmake/a.cmake CMakeLists.txt \
        CMakePresets.json "$work/status"
    touch -d '-2 min' src src/main assets assets/data cmake
    touch -d '-1 min' build/default/src/main/krimpo
    chmod +x build/default/src/main/krimpo
}

# check WHAT WANT CHANGE: WANT is stale or fresh after CHANGE (shell, run in the tree).
check() {
    local what=$1 want=$2 change=$3 got
    fresh
    (cd "$work/tree" && KRIMPO_DPKG_STATUS="$work/status" KRIMPO_DPKG_CACHE="$work/cache" &&
        eval "$change")
    if (KRIMPO_DPKG_STATUS="$work/status" KRIMPO_DPKG_CACHE="$work/cache" &&
        source "$work/tree/scripts/common.sh" && krimpo_game_stale); then
        got=stale
    else
        got=fresh
    fi
    if [ "$got" = "$want" ]; then
        echo "ok: $what"
    else
        echo "FAILED: $what: $got, expected $want"
        failures=$((failures + 1))
    fi
}

built='source scripts/common.sh && krimpo_game_built "$(date -d "30 seconds ago" +%s.%N)"'
check "never built here" stale ':'
check "built, nothing changed since" fresh "$built"
check "a source changed since" stale "$built && touch src/main/main.cpp"
check "a picture changed since" stale "$built && touch assets/data/x.bmp"
check "a source removed since" stale "$built && rm src/main/main.cpp"
check "the build description changed since" stale "$built && touch CMakeLists.txt"
check "a package changed since" stale "$built && touch '$work/status'"
check "the program is gone" stale "$built && rm build/default/src/main/krimpo"
check "a source changed while the build ran" stale \
    "$built && touch -d '20 seconds ago' src/main/main.cpp"
check "a build folder's own files do not count" fresh "$built && touch build/default/x.o"

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
