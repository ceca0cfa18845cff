#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The Krimpo developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs a command on an X display of its own (tests/support/xvfb.sh), so several of these can
# run at once. Exits 77 (skipped) when Xvfb or xdotool is absent.
set -u
for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed (Debian packages: xvfb, xdotool)" >&2
        exit 77
    fi
done
source "$(dirname "$0")/../support/xvfb.sh"
krimpo_start_xvfb || exit 1
QT_QPA_PLATFORM=xcb "$@"
