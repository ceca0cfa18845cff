#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 The Krimpo developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""A whole game won by keyboard alone with the real screen reader: Orca, speaking through
speech-dispatcher, hears every status line and every new caption as it appears, reads the
message box in full, and the dials are set by Tab and typed digits; then the help is read line
by line with the arrow keys and closed with Esc. What Orca spoke is read
from its debug log. The guesses come from Orca's words alone, as a blind player's would.

Usage: orca_test.py PROGRAM DATA_DIR x11|wayland; needs an X display (Xvfb) and a private
D-Bus session bus, and makes HOME and the XDG folders private in a folder of its own."""

import itertools
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

import checks
from checks import check, ends_with_code_zero, outcome

GREETING = "Okay - ich habe mir eine Zahl ausgedacht - nun rate mal schön ..."
END_LINE = "Neues Spiel - Neues Glück ?"
DUPLICATES = ["Oh - vergaß ich zu erwähnen,", "das meine ausgedachte Zahl",
              "keine gleichen Ziffern hat ?"]
SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*?)' ?\{'established'", re.S)
STATUS = re.compile(r"Versuch Nr\.(\d+)  -> ((?:Fermi |Pico )+|KRIMPO !) \( ((?:\d+ -)*) \)")


class Speech:
    """What Orca has spoken so far, in order, from its debug log."""

    def __init__(self, log):
        self.log = log
        self.heard = 0  # lines already waited for

    def lines(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                # A line of several is continued in the log with an indent of 18 blanks.
                return [line.replace("\n" + " " * 18, "\n")
                        for line in SPOKEN.findall(f.read())]
        except FileNotFoundError:
            return []

    def wait(self, predicate, timeout=10):
        """The first line after those already heard for which predicate holds, else None."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            lines = self.lines()
            for i in range(self.heard, len(lines)):
                if predicate(lines[i]):
                    self.heard = i + 1
                    return lines[i]
            time.sleep(0.05)
        return None

    def wait_for(self, text, timeout=10):
        return self.wait(lambda line: text in line, timeout)


def score(guess, secret):
    fermi = sum(g == s for g, s in zip(guess, secret))
    pico = sum(g in secret for g in guess) - fermi
    return fermi, pico


def clue_text(guess, secret):
    fermi, pico = score(guess, secret)
    return "Fermi " * fermi + "Pico " * pico or "KRIMPO !"


def next_guess(candidates):
    """The candidate that leaves the fewest candidates in the worst case."""
    if len(candidates) <= 2:
        return candidates[0]

    def worst(guess):
        sizes = {}
        for c in candidates:
            key = score(guess, c)
            sizes[key] = sizes.get(key, 0) + 1
        return max(sizes.values())

    return min(candidates, key=worst)


def private_home(root):
    env = dict(os.environ)
    home = os.path.join(root, "home")
    for name, path in (("HOME", home), ("XDG_CONFIG_HOME", f"{home}/.config"),
                       ("XDG_DATA_HOME", f"{home}/.local/share"),
                       ("XDG_CACHE_HOME", f"{home}/.cache"),
                       ("XDG_RUNTIME_DIR", os.path.join(root, "run"))):
        os.makedirs(path, mode=0o700, exist_ok=True)
        env[name] = path
    # speech-dispatcher with espeak-ng, its sound into libao's null driver.
    os.makedirs(f"{home}/.config/speech-dispatcher", exist_ok=True)
    with open(f"{home}/.config/speech-dispatcher/speechd.conf", "w") as f:
        f.write('AudioOutputMethod "libao"\n'
                'AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\n'
                'DefaultModule espeak-ng\n')
    with open(f"{home}/.libao", "w") as f:
        f.write("default_driver=null\n")
    env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)  # Orca itself must turn it on
    env.pop("WAYLAND_DISPLAY", None)
    env["SDL_AUDIODRIVER"] = "dummy"
    env["LANG"] = env["LC_ALL"] = "C.UTF-8"
    return env


def start(args, env, log, **kwargs):
    return subprocess.Popen(args, env=env, stdout=log, stderr=subprocess.STDOUT,
                            stdin=subprocess.DEVNULL, **kwargs)


def own_process_list(args):
    """Orca will not start while another Orca of the same user runs, anywhere on the machine,
    and its --replace kills them: in a PID namespace of its own, where it can, it sees only
    itself. A user other than root gets one inside a user namespace that maps the user to
    itself, so that the session bus still knows the user. None where neither is allowed (in a
    chroot, say)."""
    pid = ["--pid", "--fork", "--mount-proc", "--kill-child"]
    for isolate in (["unshare", *pid],
                    ["unshare", "--user", f"--map-user={os.getuid()}",
                     f"--map-group={os.getgid()}", *pid]):
        if subprocess.run([*isolate, "true"], capture_output=True).returncode == 0:
            return [*isolate, *args]
    return None


def other_orcas():
    """Orca's own test for another Orca: a process of this user named orca."""
    found = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"],
                           capture_output=True, text=True)
    return found.stdout.split()


def copy_from_pty(master, path):
    """Orca writes its debug log line by line only to a terminal: a pty, copied to a file."""
    with open(path, "wb", buffering=0) as out:
        while True:
            try:
                chunk = os.read(master, 65536)
            except OSError:  # the writer has gone
                return
            if not chunk:
                return
            out.write(chunk.replace(b"\r\n", b"\n"))


def key(*names):
    subprocess.run(["xdotool", "key", "--delay", "60", *names], check=False)


def main():
    program, data, session = sys.argv[1], sys.argv[2], sys.argv[3]
    root = tempfile.mkdtemp(prefix="krimpo-orca-", dir=os.environ.get("KRIMPO_TEST_TMP"))
    env = private_home(root)
    play = os.path.join(root, "play")
    shutil.copytree(data, play)
    log = open(os.path.join(root, "output.log"), "w")
    processes = []
    try:
        game_env = dict(env)
        # Under the sanitizers: Qt leaks at exit what its AT-SPI bridge still holds of key
        # presses the screen reader has not answered, and Qt's Wayland plugin an activation
        # token for each change of focus. The AT-SPI test checks the program for leaks with a
        # screen reader's bus; here they are not looked for.
        game_env["LSAN_OPTIONS"] = env.get("LSAN_OPTIONS", "") + ":detect_leaks=0"
        if session == "wayland":
            compositor = start(["mutter", "--wayland", "--nested", "--no-x11",
                                "--wayland-display", "krimpo-wayland"], env, log)
            processes.append(compositor)
            socket = os.path.join(env["XDG_RUNTIME_DIR"], "krimpo-wayland")
            for _ in range(200):
                if os.path.exists(socket):
                    break
                time.sleep(0.05)
            if not check(os.path.exists(socket), "mutter runs as a nested Wayland compositor"):
                return 1
            game_env.update(QT_QPA_PLATFORM="wayland", WAYLAND_DISPLAY="krimpo-wayland")
            # Xvfb has no window manager here: keys go to the window under the pointer, which
            # is the compositor's, and it hands them to the focused client.
            subprocess.run(["xdotool", "mousemove", "200", "200"], check=False)
        else:
            processes.append(start(["openbox", "--sm-disable"], env, log))
            game_env["QT_QPA_PLATFORM"] = "xcb"
        orca_log = os.path.join(root, "orca-debug.log")
        master, terminal = os.openpty()
        threading.Thread(target=copy_from_pty, args=(master, orca_log), daemon=True).start()
        orca = ["orca", "-u", os.path.join(root, "orca-prefs"), "--debug-file",
                os.ttyname(terminal)]
        isolated = own_process_list(orca)
        if isolated is None and other_orcas():
            # Orca would refuse to start, and --replace would end the user's screen reader.
            print("skipped: another Orca of this user runs, and no PID namespace can hide it",
                  flush=True)
            return 77
        processes.append(start(isolated or orca, env, log))
        speech = Speech(orca_log)
        if not check(speech.wait_for("Screen reader on", 30), "Orca starts and speaks"):
            return 1
        game = start([program], game_env, log, cwd=play)
        processes.append(game)
        run(speech, game, session, data)
    finally:
        for p in reversed(processes):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        log.close()
        spoken = Speech(os.path.join(root, "orca-debug.log")).lines()
        print("Orca spoke:\n" + "\n".join("  " + line.replace("\n", " | ") for line in spoken))
        if checks.failures:
            print(f"kept for a look: {root}")
        else:
            shutil.rmtree(root, ignore_errors=True)
    return outcome()


def help_text(data):
    """Topic 1 of the help file as the viewer lays it out: title and blocks, blanks folded."""
    with open(os.path.join(data, "game.HLP"), encoding="utf-8") as f:
        text = f.read()
    body = re.search(r"^=== 1 (.*?)$(.*?)(?=^=== |\Z)", text, re.M | re.S)
    title, rest = body.group(1).strip(), body.group(2)
    lines = [re.sub(r"^\s*- ", "", line) for line in rest.splitlines()]
    return " ".join([title, *" ".join(lines).split()])


def fold(line):
    return " ".join(line.split())


def read_help(speech, session, data):
    """The help opened by its access key is read line by line with the arrow keys, and Esc
    closes it again."""
    text = help_text(data)
    key("h")
    if not check(speech.wait_for("Hilfetext", 10) is not None,
                 "the help's text view is focused and named"):
        return
    time.sleep(0.5)
    speech.heard = len(speech.lines())  # what the focus change spoke
    # Each Down speaks the next line of the text, in the text's order.
    at, lines = 0, []
    for _ in range(6):
        key("Down")
        line = speech.wait(lambda l: len(fold(l)) > 3 and fold(l) in text, 3)
        if not check(line is not None, f"Down speaks a line of the help (after {lines!r})"):
            return
        found = text.find(fold(line), at)
        check(found >= at, f"the line {line!r} follows the one before")
        at = max(at, found + 1)
        lines.append(fold(line))
    check(len(set(lines)) == len(lines), f"every Down speaks a line of its own: {lines!r}")
    # To the end and one line up: a line from the text's last part.
    key("ctrl+End")
    time.sleep(0.6)
    key("Up")
    line = speech.wait(lambda l: len(fold(l)) > 3 and fold(l) in text, 3)
    check(line is not None and text.find(fold(line)) > len(text) // 2,
          f"Ctrl+End and Up speak a line near the end ({line!r})")
    key("Escape")
    back = speech.wait(lambda l: "Krimpo Version 1.0" in l or "Ziffer" in l
                       or "push button" in l, 10)
    check(back is not None, "Esc closes the help and Orca is back in the game's window")
    if session == "x11":
        shown = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Krimpo-Hilfe"],
                               capture_output=True, text=True).stdout.split()
        check(not shown, "the help window is gone after Esc")


def press_until(speech, name, predicate):
    """Presses the key until Orca speaks a line for which predicate holds. A key that falls
    into a pause on a loaded machine has no effect; Enter again is harmless (it falls into the
    click pause), and Orca names a newly focused dial well within a second."""
    for _ in range(3):
        key(name)
        line = speech.wait(predicate, 1.5)
        if line is not None:
            return line
    return None


def run(speech, game, session, data):
    if not check(speech.wait_for("Starten push button", 30),
                 "Orca speaks the focused Starten button when the window opens"):
        return
    x_windows = subprocess.run(["xdotool", "search", "--name", "Krimpo"],
                               capture_output=True, text=True).stdout.split()
    check(bool(x_windows) == (session == "x11"),
          f"the window is {'an X11' if session == 'x11' else 'a Wayland'} window")
    key("Return")
    check(speech.wait_for("Raten", 5), "the new caption Raten is spoken")
    check(speech.wait_for(GREETING, 5), "the greeting is spoken")

    # Untouched dials count as 000: the box is read in full and Enter closes it.
    time.sleep(0.2)
    key("Return")
    box = speech.wait(lambda line: DUPLICATES[0] in line, 10)
    check(box is not None and all(part in box for part in DUPLICATES),
          f"the duplicate-digit box is read in full ({box!r})")
    check(speech.wait_for("OK push button", 5), "the box's OK button is spoken")
    key("Return")
    check(speech.wait_for("Raten push button", 10), "the focus is back on Raten")

    key("Tab", "Tab", "Tab")
    if not check(speech.wait_for("Ziffer 1 dial", 5), "Tab reaches the first dial"):
        return

    candidates = [p for p in itertools.permutations(range(1, 10), 3)]
    guesses, spoken_lines = [], []
    while len(guesses) < 9:
        guess = next_guess(candidates)
        for position, digit in enumerate(guess):
            if position > 0:
                check(press_until(speech, "Tab", lambda l: f"Ziffer {position + 1} dial" in l),
                      f"Tab reaches dial {position + 1}")
            key(str(digit))
            time.sleep(1.05)  # the dial's pause takes no Tab and no Enter
        line = press_until(speech, "Return", lambda l: STATUS.search(l) is not None)
        if not check(line is not None, f"the status line of guess {guess} is spoken"):
            return
        status = STATUS.search(line)
        clue = status.group(2)
        feedback = (clue.count("Fermi"), clue.count("Pico"))
        guesses.append(guess)
        spoken_lines.append(status.group(0))
        candidates = [c for c in candidates if score(guess, c) == feedback]
        if feedback == (3, 0):
            break
        key("shift+Tab", "shift+Tab")
        check(speech.wait_for("Ziffer 1 dial", 5), "Shift+Tab goes back to the first dial")
    if not check(len(candidates) == 1 and guesses[-1] == candidates[0],
                 f"the game is won with {guesses[-1]} in {len(guesses)} guesses"):
        return

    # Every line spoken is the line the game had to show for these guesses and that secret.
    secret = guesses[-1]
    history = ""
    for n, (guess, spoken) in enumerate(zip(guesses, spoken_lines), 1):
        history += "".join(map(str, guess)) + " -"
        expected = f"Versuch Nr.{n}  -> {clue_text(guess, secret)} ( {history} )"
        check(spoken == expected, f"spoken {spoken!r} is the status line {expected!r}")
    check(speech.wait_for(END_LINE, 10), "after the win pause the new-game prompt is spoken")
    check(speech.wait_for("Starten", 5), "and the caption Starten")

    with open(speech.log, encoding="utf-8", errors="replace") as f:
        check("bad content sent to speak()" not in f.read(),
              "Orca was never handed an object to speak where a text belongs")

    read_help(speech, session, data)

    key("e")  # the exit button's access key
    ends_with_code_zero(game, "E")


if __name__ == "__main__":
    sys.exit(main())
