#!/bin/sh

# SPDX-FileCopyrightText: 2026 The Krimpo developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Checks that a program carries Debian's hardening, as hardening-check reads it from the ELF
# file: position independent, read-only relocations bound at start, the stack protector, and
# fortified libc calls. Exits 77 (skipped) without readelf.
set -u
program=$1
command -v readelf >/dev/null 2>&1 || { echo "skipped: readelf is missing (binutils)"; exit 77; }

header=$(readelf -hW "$program") || exit 1
segments=$(readelf -lW "$program")
dynamic=$(readelf -dW "$program")
imports=$(readelf --dyn-syms -W "$program" | awk '$7 == "UND" { sub(/@.*/, "", $8); print $8 }')

failed=0
check() { # name, then a command that succeeds when the check passes
    name=$1
    shift
    if "$@"; then
        echo "ok: $name"
    else
        echo "FAILED: $name"
        failed=1
    fi
}
has() { printf '%s\n' "$1" | grep -Eq "$2"; }

check "position independent executable" has "$header" 'Type: +DYN'
check "flagged PIE" has "$dynamic" 'FLAGS_1.*PIE'
check "read-only relocations (relro)" has "$segments" 'GNU_RELRO'
check "immediate binding (bindnow)" has "$dynamic" '(BIND_NOW|FLAGS_1.* NOW)'
check "stack protector" has "$imports" '^__stack_chk_fail$'
check "fortified libc functions" has "$imports" '^__[a-z_]+_chk$'
exit $failed
