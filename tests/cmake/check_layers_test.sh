#!/bin/sh

# SPDX-FileCopyrightText: 2026 The Krimpo developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# check_layers_test.sh CMAKE SRC_DIR: the layer check passes on the sources as they are, and
# fails, naming the line, on a copy where a part includes one above it or beside it.
set -u
cmake=$1
src=$2
check=$(dirname "$0")/../../cmake/check_layers.cmake
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0

"$cmake" -DSOURCE_DIR="$src" -P "$check" || { echo "FAILED: the sources as they are"; failed=1; }

# part that includes, header it includes, whether that is allowed
while read -r file header allowed; do
    rm -rf "$scratch/src"
    cp -r "$src" "$scratch/src"
    printf '#include "%s"\n' "$header" >>"$scratch/src/$file"
    if "$cmake" -DSOURCE_DIR="$scratch/src" -P "$check" >"$scratch/out" 2>&1; then
        outcome=allowed
    else
        outcome=refused
        grep -q "$file: .*$header" "$scratch/out" || {
            echo "FAILED: $file including $header is refused without naming the line:"
            cat "$scratch/out"
            failed=1
        }
    fi
    if [ "$outcome" = "$allowed" ]; then
        echo "ok: $file including $header is $outcome"
    else
        echo "FAILED: $file including $header is $outcome, not $allowed"
        failed=1
    fi
done <<'CASES'
game/texts.cpp platform/ticks.h refused
pacing/delay.cpp platform/loop/loop_state.h refused
platform/loop/loop_state.cpp platform/desktop/session_bus.h refused
platform/sound/cue_files.cpp platform/widgets/bitmap_button.h refused
platform/picture/picture_load.cpp platform/sound/cue_decoder.h refused
platform/widgets/status_panel.cpp main/tform1.h refused
platform/sound/cue_files.cpp platform/files/runtime_file.h allowed
platform/widgets/bitmap_button.cpp platform/accessibility/accessibility.h allowed
platform/accessibility/accessibility.cpp platform/widgets/status_panel.h allowed
pacing/wave.cpp platform/sound_service.h allowed
main/tform1.cpp platform/sound/cue_files.h allowed
CASES
exit $failed
