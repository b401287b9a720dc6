"""Which code makes each file. A drawing module names the files it makes on
the function that makes them (`@maker`, `@image_maker`); the name may be a
glob ("num*.png"). build.py imports every drawing module once and asks here."""
import fnmatch

from .common import save_png, surface

_MAKERS = {}  # file name or glob -> fn(manifest, out_dir, name)
_LAST = set()  # makers that read the other files of the output: run after them


def maker(*names, last=False):
    """Registers fn(manifest, out_dir, name) as the maker of these files: it
    writes out_dir/name itself. A maker `last` reads what the others wrote,
    so it runs once they are done."""
    def wrap(fn):
        for n in names:
            if n in _MAKERS:
                raise SystemExit(f"assetgen: {n} has two makers")
            _MAKERS[n] = fn
        if last:
            _LAST.add(fn)
        return fn
    return wrap


def runs_last(name):
    return maker_of(name) in _LAST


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


def maker_of(name):
    """The maker of this file (its own name first, then the globs); None if
    nothing makes it."""
    if name in _MAKERS:
        return _MAKERS[name]
    return next((fn for pat, fn in _MAKERS.items() if fnmatch.fnmatchcase(name, pat)), None)
