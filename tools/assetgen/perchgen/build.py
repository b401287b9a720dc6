"""Makes the files of the manifest, each by the maker registered for its name."""
import multiprocessing

from .registry import maker_of, runs_last
# the modules that make files: importing them registers their makers
from . import bodies, chick, effects, icon, menu, pieces, poster, scenery, sound, tables, ui  # noqa: F401


def make(manifest, out_dir, name):
    fn = maker_of(name)
    if fn is None:
        raise SystemExit("nothing knows how to make it")
    fn(manifest, out_dir, name)


def make_one(args):
    """Makes one file; returns None, or the error that stopped it (so that a
    worker never dies with the pool waiting on it)."""
    try:
        make(*args)
        return None
    except SystemExit as e:
        return f"{args[2]}: {e}"
    except Exception as e:  # noqa: BLE001 - reported by name below
        return f"{args[2]}: {type(e).__name__}: {e}"


def generate(manifest, out_dir, names, jobs=2):
    if any(n in pieces.PIECES for n in names):
        # the pieces' materials come from the level tables: read them once,
        # here, before the workers fork (and fail once, not for each file)
        tables.tap_of_images()
    first = [n for n in names if not runs_last(n)]
    _generate(manifest, out_dir, first, jobs)
    _generate(manifest, out_dir, [n for n in names if runs_last(n)], 1)


def _generate(manifest, out_dir, names, jobs):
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
