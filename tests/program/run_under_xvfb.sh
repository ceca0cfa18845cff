#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The Krimpo developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs a command on an X display of its own; Xvfb picks a free display number itself, so
# several of these can run at once. Exits 77 (skipped) when Xvfb or xdotool is absent.
set -u
for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed (Debian packages: xvfb, xdotool)" >&2
        exit 77
    fi
done
tmp=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" >"$tmp/log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$tmp"' EXIT
for _ in $(seq 200); do
    [ -s "$tmp/display" ] && break
    sleep 0.05
done
[ -s "$tmp/display" ] || { echo "Xvfb did not start:" >&2; cat "$tmp/log" >&2; exit 1; }
DISPLAY=:$(head -n1 "$tmp/display") QT_QPA_PLATFORM=xcb "$@"
