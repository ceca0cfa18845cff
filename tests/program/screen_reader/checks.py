# SPDX-FileCopyrightText: 2026 The Krimpo developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The checks the screen-reader tests share: each one printed as it is made, the failures
counted for the exit code, and the program's end."""

import subprocess

failures = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def ends_with_code_zero(process, how):
    """Checks that the program, just told to end by `how`, does so with code 0."""
    try:
        code = process.wait(10)
    except subprocess.TimeoutExpired:
        code = None
    check(code == 0, f"{how} ends the program with code 0 ({code})")


def outcome():
    """The exit code of the test, after a line that sums it up."""
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0
