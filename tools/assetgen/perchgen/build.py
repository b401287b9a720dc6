"""Dispatches every manifest row to the code that makes it."""
import os
import zlib
import multiprocessing

from . import bodies, pieces
from .catalog import BODIES, PIECES
from .common import Manifest, save_png, surface

_MAKERS = {}


def load_manifest(path):
    return Manifest(path)


def maker(*names):
    def wrap(fn):
        for n in names:
            _MAKERS[n] = fn
        return fn
    return wrap


def image_maker(*names):
    """Registers fn(ctx, w, h, name) as the maker of these images: it draws on
    a fresh surface of the image's manifest size, which is then saved under
    the image's name."""
    def wrap(fn):
        def make(manifest, out_dir, name):
            w, h = manifest.size(name)
            s, ctx = surface(w, h)
            fn(ctx, w, h, name)
            save_png(s, f"{out_dir}/{name}")
        maker(*names)(make)
        return fn
    return wrap


def seed_of(name):
    return zlib.crc32(name.encode("utf-8"))


def _find(name):
    if name in _MAKERS:
        return _MAKERS[name]
    for pat, fn in _MAKERS.items():
        if "*" in pat and name.startswith(pat.split("*")[0]) and name.endswith(pat.split("*")[1]):
            return fn
    return None


def _register_all():
    # importing the modules registers their makers
    from . import chick, effects, icon, menu, scenery, sound, ui, web_icon  # noqa: F401


def make_one(args):
    """Makes one file; returns None, or the error that stopped it (so that a
    worker never dies with the pool waiting on it)."""
    try:
        _make(*args)
        return None
    except SystemExit as e:
        return f"{args[2]}: {e}"
    except Exception as e:  # noqa: BLE001 - reported by name below
        return f"{args[2]}: {type(e).__name__}: {e}"


def _make(manifest, out_dir, name):
    _register_all()
    row = manifest.by_file[name]
    path = os.path.join(out_dir, name)
    if name in PIECES:
        w, h = row["width"], row["height"]
        save_png(pieces.draw_piece(w, h, PIECES[name], seed_of(name)), path)
    elif name in BODIES:
        bodies.write_bodies(manifest, out_dir, name)
    else:
        fn = _find(name)
        if fn is None:
            raise SystemExit("nothing knows how to make it")
        fn(manifest, out_dir, name)


def generate(manifest, out_dir, names, jobs=2):
    _register_all()
    # slow ones first so the pool stays busy
    order = sorted(names, key=lambda n: (not n.endswith(".mp3"), n))
    work = [(manifest, out_dir, n) for n in order]
    if jobs > 1 and len(work) > 4:
        # fork: the workers inherit the loaded modules and the registry
        with multiprocessing.get_context("fork").Pool(jobs) as pool:
            errors = [e for e in pool.imap_unordered(make_one, work) if e]
    else:
        errors = [e for e in map(make_one, work) if e]
    if errors:
        raise SystemExit("assetgen: failed:\n  " + "\n  ".join(sorted(errors)))
