"""Which code makes each file. A drawing module names the files it makes on
the function that makes them (`@maker`, `@image_maker`); the name may be a
glob ("num*.png"). build.py imports every drawing module once and asks here.

Every image is made at 1x and 2x (common.surface and common.save_png), but
for those registered with one_size=True: pictures whose pixels are their
purpose (the platform's icons, the margins' continuations of the scenery, at half resolution)."""
import fnmatch

from .common import save_png, surface

_MAKERS = {}  # file name or glob -> fn(manifest, out_dir, name)
_ONE_SIZE = set()  # file names or globs drawn at their manifest size only
_LAST = set()  # makers that read the other files of the output: run after them


def maker(*names, one_size=False, last=False):
    """Registers fn(manifest, out_dir, name) as the maker of these files: it
    writes out_dir/name itself. A maker `last` reads what the others wrote,
    so it runs once they are done."""
    def wrap(fn):
        for n in names:
            if n in _MAKERS:
                raise SystemExit(f"assetgen: {n} has two makers")
            _MAKERS[n] = fn
            if one_size:
                _ONE_SIZE.add(n)
        if last:
            _LAST.add(fn)
        return fn
    return wrap


def image_maker(*names, one_size=False):
    """Registers fn(ctx, w, h, name) as the maker of these images: it draws on
    a fresh surface of the image's manifest size, which is then saved under
    the image's name."""
    def wrap(fn):
        def make(manifest, out_dir, name):
            w, h = manifest.size(name)
            s, ctx = surface(w, h)
            fn(ctx, w, h, name)
            save_png(s, f"{out_dir}/{name}")
        maker(*names, one_size=one_size)(make)
        return fn
    return wrap


def _lookup(name, table):
    if name in table:
        return name
    return next((pat for pat in table if fnmatch.fnmatchcase(name, pat)), None)


def maker_of(name):
    """The maker of this file (its own name first, then the globs); None if
    nothing makes it."""
    pat = _lookup(name, _MAKERS)
    return None if pat is None else _MAKERS[pat]


def one_size(name):
    """True for an image drawn at its manifest size only (no 2x)."""
    return _lookup(name, _MAKERS) in _ONE_SIZE


def runs_last(name):
    return maker_of(name) in _LAST
