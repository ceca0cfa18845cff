#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The Krimpo developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# The set-up scripts' package install, against stand-ins for apt-get, dpkg-query, sudo and id:
# what they run, what they print, and that a removal is never made.
set -u
common=$(cd "$(dirname "$0")/../../scripts" && pwd)/common.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A PATH of the stand-ins and the few real tools the scripts use; no real sudo or apt-get.
bin=$work/bin
mkdir "$bin"
for tool in bash cat dirname grep mktemp rm sed tail tee tr env; do
    ln -s "$(command -v "$tool")" "$bin/$tool"
done
cat >"$bin/dpkg-query" <<'EOF'
#!/bin/bash
for p in $FAKE_INSTALLED; do [ "$p" = "${@: -1}" ] && { echo -n 'install ok installed'; exit 0; }; done
exit 1
EOF
cat >"$bin/apt-get" <<'EOF'
#!/bin/bash
echo "apt-get $*" >>"$FAKE_LOG"
case " $* " in
*" -s "*) printf 'NOTE: This is only a simulation!\n%b' "$FAKE_PLAN" ;;
*" install "*) printf 'Reading package lists...\nThe following NEW packages will be installed:\n  a b\n1 upgraded, 2 newly installed, 0 to remove and 0 not upgraded.\nNeed to get 1 kB of archives.\nAfter this operation, 3 kB of additional disk space will be used.\nUnpacking a ...\n' ;;
esac
EOF
cat >"$bin/sudo" <<'EOF'
#!/bin/bash
echo "sudo" >>"$FAKE_LOG"
exec "$@"
EOF
cat >"$bin/id" <<'EOF'
#!/bin/bash
echo "$FAKE_UID"
EOF
chmod +x "$bin"/*

# check NAME WANT_STATUS WANT_OUTPUT WANT_LOG_PATTERN... -- COMMAND: runs COMMAND after
# sourcing common.sh with the stand-ins; compares its status and output, and greps the log of
# calls for each pattern ("!pattern": must not match).
check() {
    local name=$1 want_status=$2 want_output=$3
    shift 3
    local patterns=()
    while [ "$1" != -- ]; do
        patterns+=("$1")
        shift
    done
    shift
    : >"$work/log"
    local output status=0
    output=$(cd "$work" && PATH=$bin FAKE_LOG=$work/log bash -c \
        'set -euo pipefail; source "$0"; "$@"' "$common" "$@" 2>&1) || status=$?
    output=$(sed -E 's/done in [0-9]+( min [0-9]+)? s$/done in N s/' <<<"$output")
    local ok=1
    [ "$status" -eq "$want_status" ] || ok=0
    [ "$output" = "$want_output" ] || ok=0
    local p
    for p in "${patterns[@]}"; do
        if [ "${p:0:1}" = '!' ]; then
            grep -qE -- "${p:1}" "$work/log" && ok=0
        else
            grep -qE -- "$p" "$work/log" || ok=0
        fi
    done
    if [ "$ok" -eq 1 ]; then
        echo "ok: $name"
    else
        failures=$((failures + 1))
        printf 'FAILED: %s\n  status %s (want %s)\n  output:\n%s\n  want:\n%s\n  calls:\n%s\n' \
            "$name" "$status" "$want_status" "$output" "$want_output" "$(cat "$work/log")"
    fi
}

installing='krimpo: installing 2 packages: a b'
export FAKE_INSTALLED="c" FAKE_UID=0 FAKE_PLAN='Inst a\nInst b\n'
export SUDO_USER=

check "nothing missing: nothing run, nothing said" 0 "" '!.' -- krimpo_ensure_packages c

check "as root: apt's summary shown, no removal allowed, no recommends, lock waited for" 0 \
    "$installing
1 upgraded, 2 newly installed, 0 to remove and 0 not upgraded.
Need to get 1 kB of archives.
After this operation, 3 kB of additional disk space will be used.
krimpo: installing 2 packages: done in N s" \
    'install -y --no-remove --no-install-recommends a b$' 'DPkg::Lock::Timeout=1200' '!^sudo' \
    -- krimpo_ensure_packages a b c

FAKE_PLAN='Inst a\nRemv gnome-core [1:43+1]\nRemv pipewire-audio [0.3.65]\nInst b\n' \
    check "a removal needed: one line naming it, and no install" 1 \
    "$installing
krimpo: not installing anything: apt would have to remove gnome-core pipewire-audio from this machine" \
    '!install -y' -- krimpo_ensure_packages a b

FAKE_UID=1000 check "a user: update and install through sudo, the simulation without" 0 \
    "$installing
1 upgraded, 2 newly installed, 0 to remove and 0 not upgraded.
Need to get 1 kB of archives.
After this operation, 3 kB of additional disk space will be used.
krimpo: installing 2 packages: done in N s" \
    '^sudo' '-s install --no-install-recommends a b$' -- krimpo_ensure_packages a b

mv "$bin/sudo" "$work/sudo"
FAKE_UID=1000 check "a user without sudo: the command to run as root" 1 \
    "krimpo: missing Debian packages: a b; as root run: apt-get install --no-install-recommends --no-remove a b" \
    '!.' -- krimpo_ensure_packages a b
mv "$work/sudo" "$bin/sudo"

SUDO_USER=player check "started through sudo: refused" 1 \
    "krimpo: run without sudo; the script asks for it itself" '!.' -- true

SUDO_USER=root check "root's own sudo: fine" 0 "" '!.' -- true

echo "$((7 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
