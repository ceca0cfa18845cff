#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 The Krimpo developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Synthesises the game's eight sound cues into assets/data/*.wav.

Mono, 16-bit PCM, 22050 Hz. Every cue is built from sines (additive partials) and a
seeded noise source, so each run writes the same bytes. All cues are brought to the same
gated loudness and kept below -1 dBFS, with short fades so nothing clicks at either end.
Prints each file's duration, peak and loudness.
"""

import os
import wave

import numpy as np

RATE = 22050
DATA = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "data"))
TARGET_DB = -18.0   # gated RMS every cue is brought to
PEAK_DB = -1.5      # and no cue's peak goes above this

NOTE_INDEX = {"C": 0, "C#": 1, "D": 2, "D#": 3, "E": 4, "F": 5, "F#": 6, "G": 7, "G#": 8,
              "A": 9, "A#": 10, "B": 11}


def hz(note):
    """'A4' -> 440.0, 'C#5' -> ..."""
    name, octave = note[:-1], int(note[-1])
    return 440.0 * 2.0 ** ((NOTE_INDEX[name] + 12 * (octave + 1) - 69) / 12.0)


def timeline(seconds):
    return np.zeros(int(round(seconds * RATE)))


def t_axis(seconds):
    return np.arange(int(round(seconds * RATE))) / RATE


def place(out, start, sound):
    i = int(round(start * RATE))
    n = min(len(sound), len(out) - i)
    out[i:i + n] += sound[:n]


def envelope(n, attack, release, hold_decay=0.0):
    """Raised-cosine attack and release (seconds) with an optional exponential decay between."""
    t = np.arange(n) / RATE
    env = np.exp(-hold_decay * t)
    a = max(1, int(attack * RATE))
    r = max(1, int(release * RATE))
    env[:a] *= 0.5 - 0.5 * np.cos(np.pi * np.arange(a) / a)
    env[n - r:] *= 0.5 + 0.5 * np.cos(np.pi * np.arange(r) / r)
    return env


def partials(freq, dur, amps, decays=None, detune=1.0):
    """Sum of harmonic sines; freq may be a per-sample array (glides, vibrato)."""
    n = int(round(dur * RATE))
    f = np.broadcast_to(np.asarray(freq, dtype=np.float64), (n,)) * detune
    phase = 2 * np.pi * np.cumsum(f) / RATE
    t = np.arange(n) / RATE
    out = np.zeros(n)
    for k, a in enumerate(amps, start=1):
        if a == 0 or k * f.max() > 0.45 * RATE:
            continue
        d = np.exp(-decays[k - 1] * t) if decays is not None else 1.0
        out += a * d * np.sin(k * phase)
    return out


def noise(n, seed):
    return np.random.Generator(np.random.PCG64(seed)).uniform(-1.0, 1.0, n)


def one_pole_lowpass(x, cutoff):
    a = np.exp(-2 * np.pi * cutoff / RATE)
    y = np.empty_like(x)
    acc = 0.0
    for i, v in enumerate(x):
        acc = (1 - a) * v + a * acc
        y[i] = acc
    return y


# --- instruments ----------------------------------------------------------------------------

def piano(note, dur):
    """An upright with two strings a little out of tune with each other: the honky-tonk sound."""
    f = hz(note)
    amps = [1.0, 0.55, 0.32, 0.2, 0.12, 0.08, 0.05, 0.03]
    decays = [2.2 + 1.1 * k for k in range(len(amps))]
    s = (partials(f, dur, amps, decays, detune=2 ** (7 / 1200)) +
         partials(f, dur, amps, decays, detune=2 ** (-7 / 1200)))
    n = len(s)
    hammer = one_pole_lowpass(noise(n, int(f)), 2500.0) * np.exp(-np.arange(n) / (0.008 * RATE))
    return (s + 0.3 * hammer) * envelope(n, 0.003, 0.06)


def brass(note, dur, vibrato=0.0):
    """Harmonics that open up as the note swells, like a trumpet's bell."""
    n = int(round(dur * RATE))
    t = np.arange(n) / RATE
    f = hz(note) * (1 + vibrato * np.sin(2 * np.pi * 5.5 * t) * np.clip((t - 0.25) / 0.3, 0, 1))
    swell = np.clip(t / 0.06, 0, 1)
    bright = 0.35 + 0.4 * swell
    phase = 2 * np.pi * np.cumsum(f) / RATE
    out = np.zeros(n)
    for k in range(1, 13):
        if k * f.max() > 0.45 * RATE:
            break
        out += (bright ** (k - 1)) / k * np.sin(k * phase)
    return out * envelope(n, 0.025, min(0.12, dur / 3))


def mallet(note, dur):
    """Marimba-like: a round fundamental and a quickly fading fourth and tenth partial."""
    f = hz(note)
    n = int(round(dur * RATE))
    t = np.arange(n) / RATE
    s = (np.sin(2 * np.pi * f * t) * np.exp(-3.0 * t) +
         0.35 * np.sin(2 * np.pi * 4 * f * t) * np.exp(-14.0 * t) +
         0.05 * np.sin(2 * np.pi * 10 * f * t) * np.exp(-30.0 * t))
    return s * envelope(n, 0.002, 0.05)


def timpani(dur, f0=73.0):
    n = int(round(dur * RATE))
    t = np.arange(n) / RATE
    f = f0 * (1 + 0.15 * np.exp(-t * 25))
    phase = 2 * np.pi * np.cumsum(f) / RATE
    body = (np.sin(phase) + 0.4 * np.sin(1.5 * phase)) * np.exp(-4.0 * t)
    thud = one_pole_lowpass(one_pole_lowpass(noise(n, 73), 500.0), 500.0) * np.exp(-t * 40)
    return (body + 2.0 * thud) * envelope(n, 0.005, 0.1)


# --- the cues -------------------------------------------------------------------------------

def hotclik():
    """A dial turning one notch: a sharp tick on a small wooden knock."""
    n = int(0.08 * RATE)
    t = np.arange(n) / RATE
    tick = np.sin(2 * np.pi * 2600 * t) * np.exp(-t / 0.004)
    knock = np.sin(2 * np.pi * 620 * t) * np.exp(-t / 0.012)
    grit = one_pole_lowpass(noise(n, 1), 6000.0) * np.exp(-t / 0.003)
    return (0.8 * tick + 0.6 * knock + 0.5 * grit) * envelope(n, 0.0008, 0.02)


def next_blip():
    """A friendly rising two-step blip."""
    out = timeline(0.16)
    for start, note in ((0.0, "E6"), (0.06, "A6")):
        n = int(0.09 * RATE)
        place(out, start, partials(hz(note), 0.09, [1.0, 0.2, 0.05]) * envelope(n, 0.004, 0.05))
    return out


def saloon():
    """Two bars of honky-tonk piano: stride bass, a chromatic run up and a tag back home."""
    e = 0.15  # one eighth
    out = timeline(2.7)
    melody = [(0, "E5", 1), (1, "F5", 1), (2, "F#5", 1), (3, "G5", 2), (5, "E5", 1),
              (6, "C5", 1), (7, "D5", 1), (8, "E5", 1.5), (9.5, "D5", 0.5), (10, "C5", 1),
              (11, "A4", 1), (12, "C5", 5)]
    for beat, note, length in melody:
        place(out, beat * e, 0.9 * piano(note, length * e + 0.25))
    bass = [(0, ["C3"]), (2, ["E3", "G3", "C4"]), (4, ["G2"]), (6, ["E3", "G3", "C4"]),
            (8, ["F2"]), (10, ["F3", "A3", "C4"]), (12, ["C3", "C4", "E4", "G4"])]
    for beat, notes in bass:
        length = 5 if beat == 12 else 1.4
        for note in notes:
            place(out, beat * e, 0.45 * piano(note, length * e + 0.2))
    return out


def error():
    """A short double buzz: two low detuned tones beating against each other."""
    out = timeline(0.42)
    amps = [1 / k for k in range(1, 30)]
    for start in (0.0, 0.22):
        n = int(0.18 * RATE)
        tone = partials(98.0, 0.18, amps) + partials(104.0, 0.18, amps)
        place(out, start, tone * envelope(n, 0.006, 0.03))
    return out


def hiscore():
    """A winner's fanfare: a triplet call, a rising answer and a long held major chord."""
    out = timeline(5.2)
    calls = [(0.0, "G4", 0.14), (0.15, "G4", 0.14), (0.3, "G4", 0.14), (0.45, "C5", 0.55),
             (1.05, "G4", 0.25), (1.35, "C5", 0.25), (1.65, "E5", 0.85), (2.55, "D5", 0.22),
             (2.8, "E5", 0.22)]
    for start, note, dur in calls:
        place(out, start, brass(note, dur, vibrato=0.004 if dur > 0.5 else 0.0))
    for note, gain in (("C5", 0.8), ("E5", 0.6), ("G5", 0.6), ("C4", 0.5), ("G3", 0.4)):
        chord = brass(note, 2.05, vibrato=0.005)
        chord *= np.linspace(1.0, 0.35, len(chord))  # the held chord dies away slowly
        place(out, 3.05, gain * chord)
    for start in (0.45, 1.65, 3.05):
        place(out, start, 0.9 * timpani(1.0))
    return out


def boo():
    """The sad trombone: three falling 'wah's and a long drooping last one."""
    out = timeline(2.25)
    notes = [(0.0, "A#3", 0.38), (0.4, "A3", 0.38), (0.8, "G#3", 0.38), (1.2, "G3", 1.0)]
    for start, note, dur in notes:
        n = int(round(dur * RATE))
        t = np.arange(n) / RATE
        f = hz(note) * np.ones(n)
        if dur > 0.5:
            f *= (1 + 0.012 * np.sin(2 * np.pi * 6.0 * t) * np.clip(t / 0.2, 0, 1))
            f *= 1 - 0.03 * np.clip((t - 0.5) / 0.5, 0, 1)  # sagging at the end
        # The plunger opening and closing: brightness rises then falls within each note.
        wah = np.sin(np.pi * np.clip(t / (0.8 * dur), 0, 1)) ** 0.7
        phase = 2 * np.pi * np.cumsum(f) / RATE
        tone = np.zeros(n)
        for k in range(1, 16):
            tone += ((0.25 + 0.5 * wah) ** (k - 1)) / k * np.sin(k * phase)
        place(out, start, tone * (0.35 + 0.65 * wah) * envelope(n, 0.03, 0.1))
    return out


def laser():
    """A zap: a bright tone diving from high to low with a fast wobble."""
    n = int(0.32 * RATE)
    t = np.arange(n) / RATE
    f = 2600.0 * np.exp(-t * 11.0) + 160.0
    f *= 1 + 0.08 * np.sin(2 * np.pi * 45 * t)
    phase = 2 * np.pi * np.cumsum(f) / RATE
    tone = np.tanh(2.5 * np.sin(phase)) + 0.3 * np.sin(2 * phase)
    return tone * envelope(n, 0.002, 0.08, hold_decay=5.0)


def exit_jingle():
    """Goodbye: a falling mallet arpeggio that comes to rest on a soft chord."""
    out = timeline(2.1)
    for start, note in ((0.0, "G5"), (0.18, "E5"), (0.36, "C5"), (0.54, "G4"), (0.78, "A4"),
                        (0.96, "B4")):
        place(out, start, mallet(note, 0.6))
    for note, gain in (("C5", 0.8), ("E5", 0.55), ("G4", 0.6), ("C4", 0.5)):
        place(out, 1.14, gain * mallet(note, 0.96))
    return out


CUES = {
    "hotclik": hotclik,
    "next": next_blip,
    "saloon": saloon,
    "error": error,
    "hiscore": hiscore,
    "boo": boo,
    "laser": laser,
    "exit": exit_jingle,
}


# --- levels and output ----------------------------------------------------------------------

def gated_rms(x):
    """RMS over the 10 ms frames within 30 dB of the loudest, so tails do not count."""
    frame = int(0.01 * RATE)
    m = len(x) // frame
    if m == 0:
        return float(np.sqrt(np.mean(x ** 2)))
    fr = np.sqrt(np.mean(x[:m * frame].reshape(m, frame) ** 2, axis=1))
    keep = fr > fr.max() * 10 ** (-30 / 20)
    return float(np.sqrt(np.mean(fr[keep] ** 2)))


def finish(x):
    x = x - np.mean(x)
    n = len(x)
    x *= envelope(n, 0.002, 0.01)  # no step at the very first or last sample
    gain = 10 ** (TARGET_DB / 20) / gated_rms(x)
    peak_limit = 10 ** (PEAK_DB / 20)
    gain = min(gain, peak_limit / np.max(np.abs(x)))
    return x * gain


def write_wav(path, x):
    pcm = np.clip(np.rint(x * 32767), -32767, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())


def main():
    os.makedirs(DATA, exist_ok=True)
    for name, make in CUES.items():
        x = finish(make())
        write_wav(os.path.join(DATA, name + ".wav"), x)
        peak = 20 * np.log10(np.max(np.abs(x)))
        print(f"{name + '.wav':12} {len(x) / RATE:5.2f} s  peak {peak:6.1f} dBFS  "
              f"loudness {20 * np.log10(gated_rms(x)):6.1f} dBFS")


if __name__ == "__main__":
    main()
