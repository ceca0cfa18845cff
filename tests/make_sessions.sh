#!/bin/sh

# SPDX-FileCopyrightText: 2026 The Krimpo developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Makes each named test's home and XDG folders anew under the given root.
set -eu
root=$1
shift
rm -rf "$root"
for test; do
    mkdir -p "$root/$test/home" "$root/$test/config" "$root/$test/cache" "$root/$test/data" \
        "$root/$test/state"
    mkdir -m 700 "$root/$test/runtime"
done
