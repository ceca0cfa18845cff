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
for tool in bash cat dirname grep mkdir mktemp mv rm sed sort tail tee tr env; do
    ln -s "$(command -v "$tool")" "$bin/$tool"
done
# Asked for everything at once, as the scripts do: status and name of each package.
cat >"$bin/dpkg-query" <<'EOF'
#!/bin/bash
echo "dpkg-query $*" >>"$FAKE_LOG"
for p in $FAKE_INSTALLED; do echo "ii  $p:amd64"; done
echo "rc  removed-but-configured:amd64"
EOF
cat >"$bin/apt-get" <<'EOF'
#!/bin/bash
echo "apt-get $*" >>"$FAKE_LOG"
case " $* " in
*" -s "*) printf 'NOTE: This is only a simulation!\n%b' "$FAKE_PLAN" ;;
*" install "*) printf 'Reading package lists...\nThe following NEW packages will be installed:\n  a b\n1 upgraded, 2 newly installed, 0 to remove and 0 not upgraded.\nNeed to get 1 kB of archives.\nAfter this operation, 3 kB of additional disk space will be used.\nGet:1 a\nGet:2 b\nGet:3 c\nUnpacking a ...\nSetting up a ...\n' ;;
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
    [ -n "${KEEP_CACHE:-}" ] || rm -f "$work/dpkg-checked"
    local output status=0
    output=$(cd "$work" && PATH=$bin FAKE_LOG=$work/log bash -c \
        'set -euo pipefail; source "$0"; "$@"' "$common" "$@" 2>&1) || status=$?
    output=$(sed -E 's/done in [0-9]+( min [0-9]+)? s$/done in N s/; s/^krimpo: installing, [0-9]+ s:/krimpo: installing, 0 s:/' <<<"$output")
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
# a is new to the machine, b an upgrade (apt shows the installed version in brackets).
export FAKE_INSTALLED="c" FAKE_UID=0 FAKE_PLAN='Inst a (1.0 Debian:12.8/stable [amd64])\nInst b [0.9] (1.0 Debian:12.8/stable [amd64])\n'
export SUDO_USER= KRIMPO_DPKG_CACHE=$work/dpkg-checked KRIMPO_INSTALLED_LIST=$work/installed

check "nothing missing: dpkg asked once, nothing else run, nothing said" 0 "" \
    '^dpkg-query -W' '!apt-get' '!sudo' -- krimpo_ensure_packages c c
[ "$(grep -c dpkg-query "$work/log")" -eq 1 ] || { failures=$((failures + 1)); echo "FAILED: dpkg asked more than once"; }
KEEP_CACHE=1 check "found before, dpkg's database unchanged since: dpkg not asked" 0 "" '!.' \
    -- krimpo_ensure_packages c c
touch -d @0 "$work/dpkg-checked"
KEEP_CACHE=1 check "dpkg's database changed since: asked again" 0 "" '^dpkg-query' \
    -- krimpo_ensure_packages c c
KEEP_CACHE=1 FAKE_INSTALLED="" check "another list than the one found: asked again" 0 "$installing
1 upgraded, 2 newly installed, 0 to remove and 0 not upgraded.
Need to get 1 kB of archives.
After this operation, 3 kB of additional disk space will be used.
krimpo: installing 2 packages: done in N s" '^dpkg-query' -- krimpo_ensure_packages a b

rm -f "$work/installed"
check "as root: apt's summary shown, no removal allowed, no recommends, lock waited for" 0 \
    "$installing
1 upgraded, 2 newly installed, 0 to remove and 0 not upgraded.
Need to get 1 kB of archives.
After this operation, 3 kB of additional disk space will be used.
krimpo: installing 2 packages: done in N s" \
    'install -y --no-remove --no-install-recommends a b$' 'DPkg::Lock::Timeout=1200' '!^sudo' \
    -- krimpo_ensure_packages a b c
if [ "$(cat "$work/installed" 2>/dev/null)" = a ]; then
    echo "ok: the list of what was installed names the new package, not the upgrade"
else
    failures=$((failures + 1))
    echo "FAILED: list of what was installed: $(cat "$work/installed" 2>&1)"
fi
echo x >"$work/installed"
FAKE_INSTALLED=x check "a second install adds to the list" 0 "$installing
1 upgraded, 2 newly installed, 0 to remove and 0 not upgraded.
Need to get 1 kB of archives.
After this operation, 3 kB of additional disk space will be used.
krimpo: installing 2 packages: done in N s" '!^sudo' -- krimpo_ensure_packages a b
if [ "$(tr '\n' ' ' <"$work/installed")" = "a x " ]; then
    echo "ok: the list keeps what it had"
else
    failures=$((failures + 1))
    echo "FAILED: list after a second install: $(cat "$work/installed")"
fi

KRIMPO_PROGRESS_EVERY=0 check "progress: of the packages announced, how far apt got" 0 "$installing
1 upgraded, 2 newly installed, 0 to remove and 0 not upgraded.
krimpo: installing, 0 s: of 3 packages 0 downloaded, 0 unpacked, 0 set up
Need to get 1 kB of archives.
krimpo: installing, 0 s: of 3 packages 0 downloaded, 0 unpacked, 0 set up
After this operation, 3 kB of additional disk space will be used.
krimpo: installing, 0 s: of 3 packages 0 downloaded, 0 unpacked, 0 set up
krimpo: installing, 0 s: of 3 packages 1 downloaded, 0 unpacked, 0 set up
krimpo: installing, 0 s: of 3 packages 2 downloaded, 0 unpacked, 0 set up
krimpo: installing, 0 s: of 3 packages 3 downloaded, 0 unpacked, 0 set up
krimpo: installing, 0 s: of 3 packages 3 downloaded, 1 unpacked, 0 set up
krimpo: installing, 0 s: of 3 packages 3 downloaded, 1 unpacked, 1 set up
krimpo: installing 2 packages: done in N s" -- krimpo_ensure_packages a b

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
    '!apt-get' '!sudo' -- krimpo_ensure_packages a b
mv "$work/sudo" "$bin/sudo"

SUDO_USER=player check "started through sudo: refused" 1 \
    "krimpo: run without sudo; the script asks for it itself" '!.' -- true

SUDO_USER=root check "root's own sudo: fine" 0 "" '!apt-get' '!sudo' -- true

echo "$failures failed"
[ "$failures" -eq 0 ]
