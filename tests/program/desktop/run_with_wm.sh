#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The Krimpo developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs a command under a window manager of its own on the current X display (run it inside
# run_under_xvfb.sh): openbox, mutter as an X11 window manager, or kwin_x11. HOME and the XDG folders
# are private to this run. Exits 77 (skipped) when the window manager is not installed.
set -u
wm=$1
shift
command -v "$wm" >/dev/null 2>&1 || { echo "skipped: $wm is not installed" >&2; exit 77; }
tmp=$(mktemp -d)
export HOME=$tmp XDG_RUNTIME_DIR=$tmp XDG_CONFIG_HOME=$tmp/config XDG_CACHE_HOME=$tmp/cache
export XDG_DATA_HOME=$tmp/data
chmod 700 "$tmp"
# In a session of its own, ended whole: mutter's bus activates gvfsd and gvfsd-fuse (where gvfs
# is installed), which outlived the bus's launcher and kept a FUSE mount in $tmp.
start_wm() {
    case $wm in
    openbox) setsid openbox --sm-disable >"$tmp/wm.log" 2>&1 & ;;
    mutter) setsid dbus-run-session -- mutter --x11 --replace --sm-disable >"$tmp/wm.log" 2>&1 & ;;
    kwin_x11) setsid dbus-run-session -- kwin_x11 --replace >"$tmp/wm.log" 2>&1 & ;;
    *) echo "unknown window manager $wm" >&2; exit 2 ;;
    esac
    wmpid=$!
}
start_wm
trap 'kill -- -$wmpid 2>/dev/null; wait $wmpid 2>/dev/null; sleep 0.2; rm -rf "$tmp"' EXIT
# The window manager is ready once it publishes its list of clients, not as soon as it names
# itself on the root window: openbox names itself first and only then loads its theme, and a
# window mapped meanwhile is never managed (the program's first window stayed unmapped, with
# fontconfig building its cache in the private folder for openbox's fonts).
ready() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
        xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q '^_NET_CLIENT_LIST(WINDOW)'
}
wait_ready() {
    for _ in $(seq 200); do
        ready && return 0
        sleep 0.05
    done
    return 1
}
# Once in eight starts kwin_x11 found no display on a server that had just said it was ready
# (the cause is not known): such a start is reported, and made once more.
if ! wait_ready; then
    echo "$wm did not start; display $DISPLAY $(xprop -root >/dev/null 2>&1 && echo answers ||
        echo 'does not answer'); its log:" >&2
    cat "$tmp/wm.log" >&2
    kill -- -$wmpid 2>/dev/null
    wait $wmpid 2>/dev/null
    start_wm
    wait_ready || { echo "$wm did not start again:" >&2; cat "$tmp/wm.log" >&2; exit 1; }
fi
KRIMPO_WM=$wm "$@"
