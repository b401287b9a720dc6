"""Sounds, synthesised sample by sample and encoded to mp3 with lame."""
import math
import os
import struct
import subprocess
import tempfile
import wave

from .registry import maker
from .common import Rng

RATE = 44100
LAME = ["lame", "--quiet", "--noreplaygain", "-q", "2", "-m", "m", "--resample", "44.1"]


def midi(n):
    return 440.0 * 2 ** ((n - 69) / 12.0)


def buf(seconds):
    return [0.0] * int(seconds * RATE)


def add_tone(out, start, dur, freq, amp, harmonics=((1, 1.0),), attack=0.005, decay=None,
             release=0.03, vibrato=0.0, glide=0.0, wrap=False):
    """Adds a note; decay = time constant of an exponential fade (None = held)."""
    n0 = int(start * RATE)
    n = int((dur + release) * RATE)
    N = len(out)
    two_pi = 2 * math.pi
    ph = 0.0
    a_n = max(1, int(attack * RATE))
    hold_n = int(dur * RATE)
    rel_n = max(1, int(release * RATE))
    k_decay = math.exp(-1.0 / (decay * RATE)) if decay else 1.0
    g = 1.0
    hs = [(h, a) for h, a in harmonics]
    norm = sum(a for _, a in hs)
    for i in range(n):
        idx = n0 + i
        if idx >= N:
            if not wrap:
                break
            idx -= N
        t = i / RATE
        f = freq * (1 + glide * t) * (1 + vibrato * math.sin(two_pi * 5.5 * t))
        ph += two_pi * f / RATE
        if i < a_n:
            env = i / a_n
        elif i < hold_n:
            env = 1.0
        else:
            env = max(0.0, 1.0 - (i - hold_n) / rel_n)
        env *= g
        g *= k_decay
        s = 0.0
        for h, a in hs:
            s += a * math.sin(ph * h)
        out[idx] += amp * env * s / norm


def add_noise(out, start, dur, amp, rng, decay=0.1, lowpass=1.0, highpass=0.0, wrap=False):
    n0 = int(start * RATE)
    n = int(dur * RATE)
    N = len(out)
    k = math.exp(-1.0 / (decay * RATE))
    g = 1.0
    lp = 0.0
    hp_prev_in = 0.0
    hp = 0.0
    a_n = int(0.002 * RATE)
    for i in range(n):
        idx = n0 + i
        if idx >= N:
            if not wrap:
                break
            idx -= N
        x = rng.uniform(-1, 1)
        lp += lowpass * (x - lp)
        y = lp
        if highpass:
            hp = highpass * (hp + y - hp_prev_in)
            hp_prev_in = y
            y = hp
        env = g * (min(1.0, i / a_n) if a_n else 1.0)
        out[idx] += amp * env * y
        g *= k


def fade_edges(out, seconds=0.004):
    n = int(seconds * RATE)
    for i in range(n):
        k = i / n
        out[i] *= k
        out[-1 - i] *= k


def normalise(out, peak):
    m = max(abs(v) for v in out) or 1.0
    k = peak / m
    for i in range(len(out)):
        out[i] *= k


def soft_clip(out, drive=1.0):
    for i in range(len(out)):
        out[i] = math.tanh(out[i] * drive)


def finish(out, out_dir, name, peak, fade=0.004):
    """Fades the ends, scales the loudest sample to `peak` and writes the mp3."""
    fade_edges(out, fade)
    normalise(out, peak)
    write_mp3(out, f"{out_dir}/{name}", 96)


def write_mp3(samples, path, bitrate):
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "in.wav")
        with wave.open(wav, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, v)) * 32767)) for v in samples))
        subprocess.run(LAME + ["-b", str(bitrate), wav, path], check=True)


@maker("Button.mp3")
def button(manifest, out_dir, name):
    out = buf(0.16)
    add_tone(out, 0.0, 0.02, 700, 0.8, ((1, 1.0), (2, 0.3)), attack=0.002, decay=0.035,
             release=0.1, glide=4.0)
    add_tone(out, 0.012, 0.01, 1500, 0.25, ((1, 1.0),), attack=0.001, decay=0.02, release=0.05)
    finish(out, out_dir, name, 0.85)


@maker("ice_break.mp3")
def ice_break(manifest, out_dir, name):
    # one break sound serves wood and ice alike: a woody knock under a crackle
    # and a few glassy pings
    rng = Rng(51)
    out = buf(0.6)
    add_tone(out, 0.0, 0.01, 190, 0.9, ((1, 1.0), (2.3, 0.4)), attack=0.001, decay=0.045,
             release=0.15, glide=-0.8)
    add_noise(out, 0.0, 0.5, 0.9, rng, decay=0.07, lowpass=0.9, highpass=0.7)
    add_noise(out, 0.0, 0.25, 0.5, rng, decay=0.03, lowpass=0.35)
    for k in range(9):
        t = 0.005 + rng.uniform(0, 0.22)
        f = rng.uniform(1800, 5200)
        add_tone(out, t, 0.005, f, rng.uniform(0.1, 0.25), ((1, 1.0), (2.76, 0.3)),
                 attack=0.001, decay=rng.uniform(0.03, 0.09), release=0.25)
    finish(out, out_dir, name, 0.85)


@maker("knock.mp3")
def knock(manifest, out_dir, name):
    # a tap on a fixed stone: a dull, short knock with no ring and no
    # crackle, so it is never heard as a break
    rng = Rng(54)
    out = buf(0.22)
    add_tone(out, 0.0, 0.008, 150, 0.9, ((1, 1.0), (2.1, 0.25)), attack=0.001, decay=0.028,
             release=0.08, glide=-1.5)
    add_tone(out, 0.0, 0.004, 420, 0.25, ((1, 1.0),), attack=0.0005, decay=0.01, release=0.03)
    add_noise(out, 0.0, 0.06, 0.6, rng, decay=0.012, lowpass=0.12)
    finish(out, out_dir, name, 0.7)


@maker("blast.mp3")
def blast(manifest, out_dir, name):
    rng = Rng(52)
    out = buf(1.3)
    # a low thump, a rumble of low noise and a short crackle on top
    add_tone(out, 0.0, 0.05, 70, 0.8, ((1, 1.0), (2, 0.25)), attack=0.002, decay=0.3,
             release=1.0, glide=-0.5)
    add_noise(out, 0.0, 1.25, 3.2, rng, decay=0.3, lowpass=0.06)
    add_noise(out, 0.0, 0.5, 1.2, rng, decay=0.08, lowpass=0.3)
    add_noise(out, 0.0, 0.15, 0.5, rng, decay=0.03, lowpass=0.9, highpass=0.6)
    soft_clip(out, 1.4)
    finish(out, out_dir, name, 0.88, 0.01)


SQUAREISH = ((1, 1.0), (3, 0.28), (5, 0.12), (7, 0.05))
BELL = ((1, 1.0), (2, 0.45), (3, 0.2), (4.2, 0.08))


@maker("gameover.mp3")
def gameover(manifest, out_dir, name):
    out = buf(2.2)
    notes = [(67, 0.0, 0.3), (66, 0.35, 0.3), (65, 0.7, 0.3), (64, 1.05, 0.8)]
    for n, t, d in notes:
        add_tone(out, t, d, midi(n), 0.6, SQUAREISH, attack=0.01, release=0.12,
                 vibrato=0.012 if d > 0.5 else 0.0, glide=-0.04 if d > 0.5 else 0.0)
        add_tone(out, t, d, midi(n - 12), 0.3, ((1, 1.0),), attack=0.01, release=0.12)
    finish(out, out_dir, name, 0.8, 0.01)


@maker("levelddone.mp3")
def levelddone(manifest, out_dir, name):
    out = buf(2.2)
    for i, n in enumerate((72, 76, 79, 84)):
        add_tone(out, i * 0.12, 0.1, midi(n), 0.55, BELL, attack=0.004, decay=0.25, release=0.4)
    for n in (72, 76, 79, 84, 88):
        add_tone(out, 0.55, 0.9, midi(n), 0.32, BELL, attack=0.01, decay=0.6, release=0.6,
                 vibrato=0.004)
    add_tone(out, 0.55, 0.9, midi(48), 0.4, ((1, 1.0), (2, 0.3)), attack=0.01, decay=0.7, release=0.5)
    finish(out, out_dir, name, 0.82, 0.01)


# ---- the background loop: 16 bars of 4/4 at 120 beats per minute (32 s) ----
BPM = 120
BEAT = 60.0 / BPM
BARS = 16
PROGRESSION = [(60, "maj"), (67, "maj"), (69, "min"), (65, "maj")]  # C G Am F
MELODY = [
    # (beat within the 4-bar phrase, midi note, beats)
    [(0, 76, 1), (1, 79, 1), (2, 81, 0.5), (2.5, 79, 0.5), (3, 76, 1),
     (4, 74, 1), (5, 79, 1), (6, 74, 1.5), (7.5, 71, 0.5),
     (8, 72, 1), (9, 76, 1), (10, 81, 1), (11, 79, 1),
     (12, 77, 1), (13, 76, 0.5), (13.5, 74, 0.5), (14, 72, 2)],
    [(0, 72, 0.5), (0.5, 74, 0.5), (1, 76, 1), (2, 79, 1), (3, 84, 1),
     (4, 83, 1), (5, 79, 0.5), (5.5, 81, 0.5), (6, 79, 2),
     (8, 81, 1), (9, 84, 1), (10, 83, 0.5), (10.5, 81, 0.5), (11, 76, 1),
     (12, 77, 0.5), (12.5, 76, 0.5), (13, 74, 1), (14, 72, 1.5), (15.5, 74, 0.5)],
]


def chord_notes(root, kind):
    third = 4 if kind == "maj" else 3
    return [root, root + third, root + 7]


@maker("bg.mp3")
def music(manifest, out_dir, name):
    rng = Rng(53)
    total = BARS * 4 * BEAT
    out = buf(total)
    for bar in range(BARS):
        root, kind = PROGRESSION[bar % 4]
        t0 = bar * 4 * BEAT
        notes = chord_notes(root, kind)
        # bass: root and fifth, bouncing
        for b, off in ((0, 0), (1.5, 7), (2, 0), (3, 7 if bar % 2 else 12)):
            add_tone(out, t0 + b * BEAT, BEAT * 0.45, midi(root - 24 + off), 0.5,
                     ((1, 1.0), (2, 0.35), (3, 0.1)), attack=0.006, decay=0.35, release=0.06, wrap=True)
        # off-beat plucked chords
        for b in (0.5, 1.5, 2.5, 3.5):
            for j, n in enumerate(notes):
                add_tone(out, t0 + b * BEAT + j * 0.008, 0.05, midi(n), 0.16, BELL,
                         attack=0.003, decay=0.12, release=0.2, wrap=True)
        # a soft kick on 1 and 3, a shaker on every eighth
        for b in (0, 2):
            add_tone(out, t0 + b * BEAT, 0.02, 110, 0.55, ((1, 1.0),), attack=0.001, decay=0.06,
                     release=0.12, glide=-3.0, wrap=True)
        for e in range(8):
            add_noise(out, t0 + e * BEAT / 2, 0.06, 0.07 if e % 2 else 0.04, rng, decay=0.015,
                      lowpass=0.9, highpass=0.8, wrap=True)
    # melody: phrase A, B, A, B over the 16 bars, resting on the last bar's end
    for phrase in range(4):
        t0 = phrase * 16 * BEAT
        for b, n, d in MELODY[phrase % 2]:
            add_tone(out, t0 + b * BEAT, d * BEAT * 0.85, midi(n), 0.3,
                     ((1, 1.0), (2, 0.2), (3, 0.12)), attack=0.012, decay=0.9, release=0.08,
                     vibrato=0.004, wrap=True)
    # notes that ring past the end were folded onto the start, so the loop is seamless;
    # a few milliseconds of fade at both ends keep a decoder's padding from clicking
    finish(out, out_dir, name, 0.8, 0.012)
