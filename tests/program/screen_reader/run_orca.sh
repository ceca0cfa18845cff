#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The Krimpo developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs the screen-reader test on a private X display and a private D-Bus session bus, on which
# the accessibility bus starts on demand. The session is x11 (openbox) or wayland (mutter,
# nested in the X display). Exits 77 (skipped) when a tool it needs is absent.
set -u
here=$(cd "$(dirname "$0")" && pwd)
session=$1
shift
skip() {
    echo "skipped: $1 is not installed (Debian package: $2)" >&2
    exit 77
}
command -v orca >/dev/null 2>&1 || skip orca orca
command -v speech-dispatcher >/dev/null 2>&1 || skip speech-dispatcher speech-dispatcher
[ -x /usr/lib/speech-dispatcher-modules/sd_espeak-ng ] ||
    skip "speech-dispatcher's espeak-ng module" speech-dispatcher-espeak-ng
command -v dbus-run-session >/dev/null 2>&1 || skip dbus-run-session dbus-daemon
[ -x /usr/libexec/at-spi-bus-launcher ] || skip at-spi-bus-launcher at-spi2-core
case $session in
x11) command -v openbox >/dev/null 2>&1 || skip openbox openbox ;;
wayland) command -v mutter >/dev/null 2>&1 || skip mutter mutter ;;
esac
# The tests import their shared checks from here; the source tree is not theirs to write to.
export PYTHONDONTWRITEBYTECODE=1
exec "$here/../run_under_xvfb.sh" dbus-run-session -- /usr/bin/python3 "$here/orca_test.py" \
    "$@" "$session"
