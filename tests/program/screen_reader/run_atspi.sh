#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The Krimpo developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs the AT-SPI test on a private X display and a private D-Bus session bus, on which the
# accessibility bus starts on demand. Exits 77 (skipped) when a tool it needs is absent.
set -u
here=$(cd "$(dirname "$0")" && pwd)
py=/usr/bin/python3 # Debian's, where python3-pyatspi lives
skip() {
    echo "skipped: $1 is not installed (Debian package: $2)" >&2
    exit 77
}
[ -x "$py" ] || skip python3 python3
"$py" -c 'import pyatspi' 2>/dev/null || skip pyatspi python3-pyatspi
command -v dbus-run-session >/dev/null 2>&1 || skip dbus-run-session dbus-daemon
[ -x /usr/libexec/at-spi-bus-launcher ] || skip at-spi-bus-launcher at-spi2-core
# The tests import their shared checks from here; the source tree is not theirs to write to.
export PYTHONDONTWRITEBYTECODE=1
exec "$here/../run_under_xvfb.sh" dbus-run-session -- "$py" "$here/atspi_test.py" "$@"
