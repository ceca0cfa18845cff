#!/bin/sh

# SPDX-FileCopyrightText: 2026 The Krimpo developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# hardened.sh PROGRAM [LIBRARY...]: checks that a program and the shared libraries it ships
# carry Debian's hardening, as hardening-check reads it from the ELF files: a position
# independent program, read-only relocations bound at start and the stack protector in each
# file, and fortified libc calls in one of them at least (where the code that makes them is).
# Exits 77 (skipped) without readelf.
set -u
program=$1
shift
command -v readelf >/dev/null 2>&1 || { echo "skipped: readelf is missing (binutils)"; exit 77; }

imports_of() { readelf --dyn-syms -W "$1" | awk '$7 == "UND" { sub(/@.*/, "", $8); print $8 }'; }
header=$(readelf -hW "$program") || exit 1
segments=$(readelf -lW "$program")
dynamic=$(readelf -dW "$program")
imports=$(imports_of "$program")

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
all_imports=$imports
for library in "$@"; do
    segments=$(readelf -lW "$library") || exit 1
    dynamic=$(readelf -dW "$library")
    imports=$(imports_of "$library")
    all_imports=$(printf '%s\n%s' "$all_imports" "$imports")
    name=$(basename "$library")
    check "$name: read-only relocations (relro)" has "$segments" 'GNU_RELRO'
    check "$name: immediate binding (bindnow)" has "$dynamic" '(BIND_NOW|FLAGS_1.* NOW)'
    check "$name: stack protector" has "$imports" '^__stack_chk_fail$'
done
check "fortified libc functions" has "$all_imports" '^__[a-z_]+_chk$'
exit $failed
