"""The level tables as the game has them, read from `levelbot --pieces`: which
image each piece shows and what a tap does to it (its tap cell: 0 never, 1-3
a tap removal with that break kind, 4 the bomb). The pieces' looks follow
from it (pieces.py), and the checks read the piles against it."""
import json
import os
import subprocess

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
FIXED, BOMB = 0, 4


def build_dir():
    return os.environ.get("PERCH_BUILD_DIR", os.path.join(ROOT, "build"))


def levelbot():
    """The level bot to ask: $PERCH_LEVELBOT, else the build folder's."""
    return os.environ.get("PERCH_LEVELBOT") or os.path.join(build_dir(), "levelbot")


def pieces(levels=range(1, 51), bot=None):
    """{level: [(image, tap), ...]} in creation order."""
    bot = bot or levelbot()
    if not os.access(bot, os.X_OK):
        raise SystemExit(f"the level tables are read from {bot}, which is not there: build it "
                         "(cmake --build build), or name it with --levelbot or $PERCH_LEVELBOT")
    run = subprocess.run([bot, "--pieces"] + [a for n in levels for a in ("--level", str(n))],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                         env=dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy"))
    if run.returncode != 0:
        raise SystemExit(f"{bot} --pieces failed: {run.stderr.strip()}")
    out = {}
    for line in run.stdout.splitlines():
        d = json.loads(line)
        out[d["level"]] = [(p["image"], p["tap"]) for p in d["pieces"]]
    return out


_TAPS = None


def tap_of_images():
    """{image: tap} over every level, read once. One picture serves one kind
    of piece: an image that two rows give different taps is an error, since
    it cannot look like both."""
    global _TAPS
    if _TAPS is None:
        taps, where = {}, {}
        for level, rows in sorted(pieces().items()):
            for number, (image, tap) in enumerate(rows, 1):
                if image in taps and taps[image] != tap:
                    raise SystemExit(f"{image} is tap {taps[image]} at {where[image]} but tap {tap} "
                                     f"at level {level} piece {number}: one picture cannot look like both")
                taps.setdefault(image, tap)
                where.setdefault(image, f"level {level} piece {number}")
        _TAPS = taps
    return _TAPS
