"""Makes the files of the manifest, each by the maker registered for its name;
every image but the one-size ones at 1x and again at 2x (common.py)."""
import multiprocessing

from .common import HIGH_SCALE, drawing_scale
from .registry import maker_of, one_size, runs_last
# the modules that make files: importing them registers their makers
from . import bodies, chick, effects, icon, level_files, levels, menu, pieces, poster, scenery, sound, ui  # noqa: F401


def make(manifest, out_dir, name, scale=1):
    fn = maker_of(name)
    if fn is None:
        raise SystemExit("nothing knows how to make it")
    with drawing_scale(scale):
        fn(manifest, out_dir, name)


def make_one(args):
    """Makes one file; returns None, or the error that stopped it (so that a
    worker never dies with the pool waiting on it)."""
    try:
        make(*args)
        return None
    except SystemExit as e:
        return f"{args[2]} at {args[3]}x: {e}"
    except Exception as e:  # noqa: BLE001 - reported by name below
        return f"{args[2]} at {args[3]}x: {type(e).__name__}: {e}"


def scales(manifest, name):
    """The scales a file is made at."""
    row = manifest.by_file.get(name)
    if row is None or row["kind"] != "image" or one_size(name):
        return (1,)
    return (1, HIGH_SCALE)


def generate(manifest, out_dir, names, jobs=2):
    if any(n in pieces.PIECES for n in names):
        # the pieces' materials come from the level files: read them once,
        # here, before the workers fork (and fail once, not for each file)
        levels.material_of_images()
        levels.materials()
    _generate(manifest, out_dir, [n for n in names if not runs_last(n)], jobs)
    _generate(manifest, out_dir, [n for n in names if runs_last(n)], 1)


def _generate(manifest, out_dir, names, jobs):
    # slow ones first so the pool stays busy: the sounds, then the big pictures at 2x
    work = [(manifest, out_dir, n, k) for n in names for k in scales(manifest, n)]
    work.sort(key=lambda w: (not w[2].endswith(".mp3"), -w[3], w[2]))
    if jobs > 1 and len(work) > 4:
        # fork: the workers inherit the loaded modules and the registry
        with multiprocessing.get_context("fork").Pool(jobs) as pool:
            errors = [e for e in pool.imap_unordered(make_one, work) if e]
    else:
        errors = [e for e in map(make_one, work) if e]
    if errors:
        raise SystemExit("assetgen: failed:\n  " + "\n  ".join(sorted(errors)))
