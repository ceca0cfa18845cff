#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 The Krimpo developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The real program driven as a screen-reader user would, through AT-SPI: every control found
by role and name, a game started and a guess made through the accessible actions, the status
line and the boxes read from the accessibility tree, and the changes announced as events.

Usage: atspi_test.py PROGRAM DATA_DIR; needs an X display and a D-Bus session bus."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

from checks import check, ends_with_code_zero, outcome

GREETING = "Okay - ich habe mir eine Zahl ausgedacht - nun rate mal schön ..."
DUPLICATES = "Oh - vergaß ich zu erwähnen,\ndas meine ausgedachte Zahl\nkeine gleichen Ziffern hat ?"

events = []  # (type, role, name, value) of each change as the bus delivered it
names_sent = []  # (role, the new name the event carried) of each change of name


def pump(seconds):
    """Lets libatspi take in events (and refresh its cache) for the given time."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        time.sleep(0.01)


def wait_for(predicate, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            value = predicate()
        except Exception:  # the object may not exist yet, or be going away
            value = None
        if value:
            return value
        pump(0.05)
    return None


def on_event(event):
    try:
        source = event.source
        number = None
        if event.type.endswith("accessible-value"):
            number = source.queryValue().currentValue
        events.append((event.type, source.getRoleName(), source.name, number))
        if event.type.endswith("accessible-name"):
            names_sent.append((source.getRoleName(), event.any_data))
    except Exception:  # the source may be gone already
        pass


def announced(kind, role, name, number=None):
    return any(e == (f"object:property-change:accessible-{kind}", role, name, number)
               for e in events)


def notified(text):
    """A notification shown with the text: what a screen reader speaks wherever the focus is."""
    return any(e == ("object:state-changed:showing", "notification", text, None)
               for e in events)


def descendant(root, role, name=None):
    return pyatspi.findDescendant(
        root, lambda a: a is not None and a.getRole() == role and (name is None or a.name == name))


def do(accessible, action):
    actions = accessible.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    if not check(action in names, f"{accessible.name!r} offers {action!r} ({names})"):
        return
    actions.doAction(names.index(action))


def find_app(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def value(dial):
    return dial.queryValue().currentValue


def main():
    program, data = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="krimpo-atspi-")
    for name in os.listdir(data):
        shutil.copy(os.path.join(data, name), work)
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", SDL_AUDIODRIVER="dummy",
               QT_QPA_PLATFORM="xcb")
    listener = pyatspi.Registry
    listener.registerEventListener(on_event, "object:property-change:accessible-name",
                                   "object:property-change:accessible-value",
                                   "object:state-changed:showing")
    proc = subprocess.Popen([program], cwd=work, env=env)
    try:
        run(proc)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        shutil.rmtree(work, ignore_errors=True)
    return outcome()


def run(proc):
    app = wait_for(lambda: find_app(proc.pid), 20)
    if not check(app is not None, "the program appears on the accessibility bus"):
        return
    window = wait_for(lambda: descendant(app, pyatspi.ROLE_FRAME, " Krimpo Version 1.0"), 10)
    if not check(window is not None, "the window is a frame titled ' Krimpo Version 1.0'"):
        return

    dials = [descendant(window, pyatspi.ROLE_DIAL, f"Ziffer {n}") for n in (1, 2, 3)]
    buttons = {name: descendant(window, pyatspi.ROLE_PUSH_BUTTON, name)
               for name in ("Starten", "Hilfe", "Exit")}
    status = descendant(window, pyatspi.ROLE_STATUS_BAR)
    for n, dial in enumerate(dials, 1):
        check(dial is not None, f"dial 'Ziffer {n}'")
    for name in ("Gastgeberin", "Krimpo"):
        check(descendant(window, pyatspi.ROLE_IMAGE, name) is not None, f"picture {name!r}")
    for name, button in buttons.items():
        check(button is not None, f"push button {name!r}")
    if not check(status is not None and status.name.startswith("Krimpo - ein kleines"),
                 "status bar reads the credit line"):
        return
    if None in dials or None in buttons.values():
        return

    do(buttons["Starten"], "Press")
    check(wait_for(lambda: status.name == GREETING, 15), "status bar reads the greeting")
    check(wait_for(lambda: announced("name", "status bar", GREETING), 2),
          "the greeting is announced as a name change")
    check(wait_for(lambda: notified(GREETING), 2), "and shown as a notification")
    check(notified("Raten"), "the new caption is shown as a notification")
    # A screen reader speaks the name a change of name carries, not the object's name.
    check(("push button", "Raten") in names_sent,
          f"the caption's change of name carries the new caption ({names_sent})")
    raten = wait_for(lambda: descendant(window, pyatspi.ROLE_PUSH_BUTTON, "Raten"), 5)
    if not check(raten is not None, "the first button now reads 'Raten'"):
        return
    pump(0.5)  # the greeting's sound starts without a pause; let the start handler end

    # Three blank dials count as 000: the box says so, and its OK button closes it.
    do(raten, "Press")
    box = wait_for(lambda: descendant(app, pyatspi.ROLE_ALERT), 10)
    if check(box is not None, "a message box opens for a guess with equal digits"):
        texts = [a.name for a in pyatspi.utils.findAllDescendants(box, lambda a: a is not None)]
        check(DUPLICATES in texts, f"the box reads its message ({texts})")
        ok = descendant(box, pyatspi.ROLE_PUSH_BUTTON, "OK")
        if check(ok is not None, "the box has an OK button"):
            do(ok, "Press")
            check(wait_for(lambda: descendant(app, pyatspi.ROLE_ALERT) is None, 10),
                  "OK closes the box")
    pump(0.3)

    # Set 1, 2, 3 with the dials' actions; the third goes one too far and back.
    steps = [(0, "Increase", 1), (1, "Increase", 1), (1, "Increase", 2), (2, "Increase", 1),
             (2, "Increase", 2), (2, "Increase", 3), (2, "Increase", 4), (2, "Decrease", 3)]
    for index, action, digit in steps:
        dial = dials[index]
        do(dial, action)
        check(wait_for(lambda: value(dial) == digit, 5),
              f"{dial.name} {action} -> {digit} (reads {value(dial)})")
        pump(1.1)  # the dial's pause
    for dial, digit in zip(dials, (1, 2, 3)):
        check(announced("value", "dial", dial.name, digit),
              f"{dial.name}'s change to {digit} is announced")

    do(raten, "Press")
    scored = wait_for(lambda: status.name.startswith("Versuch Nr.1  -> ") and status.name, 10)
    check(scored, f"after the guess the status bar reads 'Versuch Nr.1  -> ...' ({status.name!r})")
    check(wait_for(lambda: announced("name", "status bar", scored), 2),
          "the scored line is announced as a name change")
    check(wait_for(lambda: notified(scored), 2), "and shown as a notification")
    pump(0.6)

    do(buttons["Exit"], "Press")
    ends_with_code_zero(proc, "Exit")


if __name__ == "__main__":
    sys.exit(main())
