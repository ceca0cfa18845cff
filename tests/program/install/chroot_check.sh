#!/bin/sh

# SPDX-FileCopyrightText: 2026 The Krimpo developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Run by hand, as root, not by the tests: installs a built package into a minimal Debian
# chroot, starts the game from its menu entry on an X server there, and checks that purging
# the package and what it pulled in leaves no file behind. The chroot is made beforehand:
#
#   debootstrap --variant=minbase bookworm CHROOT http://deb.debian.org/debian
#   tests/program/install/chroot_check.sh CHROOT ../krimpo_1.0_amd64.deb
set -eu
root=$(cd "$1" && pwd)
deb=$2
[ "$(id -u)" -eq 0 ] || { echo "chroot_check: run as root" >&2; exit 1; }
[ -x "$root/usr/bin/apt-get" ] || { echo "chroot_check: $root is no Debian chroot" >&2; exit 1; }

mounted=""
cleanup() {
    for m in $mounted; do umount "$root$m" || true; done
}
trap cleanup EXIT
mount -t proc proc "$root/proc" && mounted="/proc $mounted"
mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts" && mounted="/dev/pts $mounted"
mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx" && mounted="/dev/ptmx $mounted"
mount -t tmpfs tmpfs "$root/dev/shm" && mounted="/dev/shm $mounted"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/krimpo.deb"

# A player's PATH on Debian, with /usr/games, where the menu entry's command is.
in_root() {
    chroot "$root" env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games:/usr/sbin:/sbin \
        HOME=/root DEBIAN_FRONTEND=noninteractive "$@"
}
install="apt-get -o DPkg::Lock::Timeout=1200 -y -q --no-install-recommends --no-remove install"
# Every file outside the kernel's, the temporary and apt's own download folders.
snapshot() {
    in_root find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /tmp \
        -o -path /run -o -path /root -o -path /var/cache/apt -o -path /var/lib/apt/lists \
        -o -path /var/log \) -prune -o -print | sort >"$1"
}

if in_root dpkg-query -W krimpo >/dev/null 2>&1; then
    echo "chroot_check: krimpo is installed in $root already; purge it first" >&2
    exit 1
fi
in_root apt-get -q update
# What the check itself uses, before the first snapshot: an X server, a launcher that starts
# programs from their menu entries as a desktop does (GLib's gio), and xdotool.
in_root $install xvfb xauth xdotool libglib2.0-bin x11-apps
before=$(mktemp)
after=$(mktemp)
snapshot "$before"

echo "== apt-get install ./krimpo.deb"
in_root $install /tmp/krimpo.deb

# The installed program, read by the machine's own hardening-check (devscripts). Control flow
# protection is not asked for: bookworm's C library start files lack its mark, so no program
# of this release has it.
if command -v hardening-check >/dev/null 2>&1; then
    echo "== hardening-check of the installed program"
    hardening-check "$root/usr/libexec/krimpo/krimpo" || true
    hardening-check --quiet --nocfprotection "$root/usr/libexec/krimpo/krimpo" ||
        { echo "FAILED: hardening-check"; exit 1; }
fi

echo "== the menu entry, started by gio launch on Xvfb"
in_root sh -c '
    set -eu
    # Xvfb picks a display no other X server on the machine has.
    rm -f /tmp/display
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>/tmp/display >/tmp/xvfb.log 2>&1 &
    xvfb=$!
    trap "kill \$xvfb" EXIT
    for _ in $(seq 100); do [ -s /tmp/display ] && break; sleep 0.05; done
    [ -s /tmp/display ] || { echo "FAILED: Xvfb did not start"; cat /tmp/xvfb.log; exit 1; }
    export DISPLAY=:$(head -n1 /tmp/display) XDG_RUNTIME_DIR=/tmp/runtime
    mkdir -p -m 700 $XDG_RUNTIME_DIR
    gio launch /usr/share/applications/org.krimpo.Krimpo.desktop
    window=""
    for _ in $(seq 100); do
        window=$(xdotool search --onlyvisible --name "Krimpo" 2>/dev/null | head -1) && [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || { echo "FAILED: no window"; exit 1; }
    pid=$(xdotool getwindowpid "$window")
    echo "window \"$(xdotool getwindowname "$window")\", program $(readlink /proc/$pid/exe), in $(readlink /proc/$pid/cwd)"
    # /proc shows the whole machine: make sure the window is this chroot'"'"'s program.
    [ "$(readlink /proc/$pid/exe)" = /usr/libexec/krimpo/krimpo ] || { echo "FAILED: not the package'"'"'s program"; exit 1; }
    [ "$(readlink /proc/$pid/cwd)" = /usr/share/games/krimpo ] || { echo "FAILED: wrong folder"; exit 1; }
    sleep 1
    xwd -root -silent >/tmp/menu-start.xwd
    kill -TERM "$pid"
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    ! kill -0 "$pid" 2>/dev/null || { echo "FAILED: the program did not end"; exit 1; }
    echo "the program ended on SIGTERM"
'
cp "$root/tmp/menu-start.xwd" "${CHROOT_CHECK_SCREEN:-/tmp/krimpo-menu-start.xwd}"

echo "== apt-get purge krimpo, then autoremove --purge"
in_root apt-get -y -q purge krimpo
in_root apt-get -y -q autoremove --purge
snapshot "$after"

status=0
if ! diff -u "$before" "$after"; then
    echo "FAILED: the files differ from before the install"
    status=1
fi
left=$(in_root find / -xdev -path /proc -prune -o -path /tmp -prune -o -iname '*krimpo*' -print)
if [ -n "$left" ]; then
    echo "FAILED: left behind: $left"
    status=1
fi
if in_root dpkg-query -W krimpo >/dev/null 2>&1; then
    echo "FAILED: dpkg still knows krimpo"
    status=1
fi
rm -f "$before" "$after"
[ $status -eq 0 ] && echo "ok: installed, started from the menu entry, purged without a trace"
exit $status
