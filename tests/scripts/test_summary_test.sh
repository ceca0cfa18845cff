#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The Krimpo developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# The line scripts/test ends each build with, from CTest's output: a pass with its skipped
# tests, a failure naming each failed test, a run cut short, a CTest error without a failed test.
set -u
common=$(cd "$(dirname "$0")/../../scripts" && pwd)/common.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=../../scripts/common.sh
KRIMPO_DPKG_CACHE=$work/dpkg-checked source "$common"
failures=0

# check NAME STATUS WANT CTEST_OUTPUT
check() {
    printf '%b' "$4" >"$work/log"
    local got
    got=$(krimpo_summarise_tests "default build" "$work/log" "$2")
    if [ "$got" = "$3" ]; then
        echo "ok: $1"
    else
        failures=$((failures + 1))
        printf 'FAILED: %s\n  got:  %s\n  want: %s\n' "$1" "$got" "$3"
    fi
}

# CTest's end after a run with two skipped tests; a test's own output may look like its lines.
passed='      Start 53: licensing_test
53/53 Test #53: licensing_test ...................   Passed    3.12 sec

100% tests passed, 0 tests failed out of 53

Label Time Summary:
assets     =   4.25 sec*proc (3 tests)

Total Test time (real) = 301.21 sec

The following tests did not run:
\t 20 - sound_faults (Skipped)
\t 44 - orca_x11 (Skipped)
'
failed='41/55 Test #41: special_files_Close ..............***Failed   15.43 sec
[ answer   ] 1 tests failed out of 2 in this test'"'"'s own words

91% tests passed, 2 tests failed out of 55

Total Test time (real) = 360.02 sec

The following tests did not run:
\t 44 - orca_x11 (Skipped)

The following tests FAILED:
\t  5 - qt_pump_test (Failed)
\t 41 - special_files_Close (Timeout)
Errors while running CTest
'

check "all passed: the count and the skipped ones" 0 \
    "krimpo: default build: passed: all 53 tests (2 of them skipped)" "$passed"
check "failures: how many and each name with CTest's reason" 8 \
    "krimpo: default build: FAILED: 2 of 55 tests failed: qt_pump_test (Failed), special_files_Close (Timeout)" \
    "$failed"
check "no summary (CTest cut short): failed" 8 \
    "krimpo: default build: FAILED: the tests did not run to the end (see above)" \
    "      Start 1: game_test\n"
check "CTest failed without a failed test: failed, not passed" 8 \
    "krimpo: default build: FAILED: CTest ended with status 8 (see above)" \
    "${passed%%The following*}Errors while running CTest\n"

echo "$failures failed"
[ "$failures" -eq 0 ]
