# SPDX-FileCopyrightText: 2026 The Krimpo developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Sourced by whatever needs an X display of its own (tests/program/run_under_xvfb.sh,
# bench/run). krimpo_start_xvfb starts Xvfb, which picks a free display number itself
# (-displayfd), so several can run at once; exports DISPLAY; and stops the server and removes
# its folder when the shell exits. Returns 1, with the server's log, if it does not start.
krimpo_start_xvfb() {
    krimpo_xvfb_dir=$(mktemp -d)
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$krimpo_xvfb_dir/display" \
        >"$krimpo_xvfb_dir/log" 2>&1 &
    krimpo_xvfb_pid=$!
    trap krimpo_stop_xvfb EXIT
    for _ in $(seq 200); do
        [ -s "$krimpo_xvfb_dir/display" ] && break
        sleep 0.05
    done
    if [ ! -s "$krimpo_xvfb_dir/display" ]; then
        echo "Xvfb did not start:" >&2
        cat "$krimpo_xvfb_dir/log" >&2
        return 1
    fi
    export DISPLAY=":$(head -n1 "$krimpo_xvfb_dir/display")"
}

krimpo_stop_xvfb() {
    kill "$krimpo_xvfb_pid" 2>/dev/null
    wait "$krimpo_xvfb_pid" 2>/dev/null
    rm -rf "$krimpo_xvfb_dir"
}
