#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The Krimpo developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs a command beside a nested mutter Wayland compositor, which shows its output as a
# window on the current X display (run it inside run_under_xvfb.sh); the command finds the
# compositor's socket name in KRIMPO_WAYLAND_DISPLAY. D-Bus session, HOME and the XDG folders
# are private to this run. Exits 77 (skipped) when mutter is not installed.
set -u
for tool in mutter dbus-run-session; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed" >&2; exit 77; }
done
tmp=$(mktemp -d)
chmod 700 "$tmp"
export HOME=$tmp XDG_RUNTIME_DIR=$tmp XDG_CONFIG_HOME=$tmp/config XDG_CACHE_HOME=$tmp/cache
export XDG_DATA_HOME=$tmp/data
# In a session of its own, ended whole: the services the bus activated (the document portal,
# with its FUSE mount in $tmp, where xdg-desktop-portal is installed) outlive the bus, and
# the folder can be removed only once the mount has gone with them.
session=
cleanup() {
    [ -n "$session" ] && kill -- -"$session" 2>/dev/null
    for _ in $(seq 50); do
        rm -rf "$tmp" 2>/dev/null && return
        sleep 0.1
    done
    rm -rf "$tmp"
}
trap cleanup EXIT
# Inside the private D-Bus session: the compositor, then the command.
setsid dbus-run-session -- bash -c '
    mutter --wayland --nested --no-x11 --wayland-display=krimpo-wayland >"$XDG_RUNTIME_DIR/mutter.log" 2>&1 &
    mutter=$!
    for _ in $(seq 200); do
        [ -S "$XDG_RUNTIME_DIR/krimpo-wayland" ] && break
        sleep 0.05
    done
    [ -S "$XDG_RUNTIME_DIR/krimpo-wayland" ] ||
        { echo "mutter did not start:" >&2; cat "$XDG_RUNTIME_DIR/mutter.log" >&2; exit 1; }
    KRIMPO_WAYLAND_DISPLAY=krimpo-wayland "$@"
    status=$?
    kill $mutter; wait $mutter 2>/dev/null
    exit $status
' run_nested_wayland "$@" &
session=$!
wait $session
