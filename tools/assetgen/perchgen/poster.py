"""The page's first picture: the title screen as the game draws its first
frame, made small. The page shows it from its first paint, while the game's
code and files are still on their way, and the game's canvas takes its place
at the first frame (engine/platform/web/shell.html). It is taken from the
game itself (headless, one frame, with the art just written), so it is the
title exactly as it will appear, wherever its pieces are placed."""
import os
import subprocess
import tempfile

import cairo

from .common import save_png, surface
from .registry import maker

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_GAME = os.path.normpath(os.path.join(HERE, "..", "..", "..", "build", "perch"))


def game_binary():
    """The game that draws the frame: $PERCH_GAME (assetgen --perch), else build/perch."""
    path = os.environ.get("PERCH_GAME") or DEFAULT_GAME
    if not os.access(path, os.X_OK):
        raise SystemExit(f"the title's frame comes from the game, and there is no {path}: "
                         "build it first (scripts/build) or give assetgen --perch BIN")
    return path


@maker("web_poster.png", one_size=True, last=True)
def poster(manifest, out_dir, name):
    w, h = manifest.size(name)
    game = game_binary()
    with tempfile.TemporaryDirectory(prefix="perch-poster-") as tmp:
        frame = os.path.join(tmp, "title.png")
        env = {**os.environ, "SDL_VIDEODRIVER": "dummy", "SDL_AUDIODRIVER": "dummy",
               "PERCH_ASSETS_DIR": os.path.abspath(out_dir)}
        r = subprocess.run([game, "--headless", "--frames", "1", "--screenshot", frame,
                            "--data-dir", os.path.join(tmp, "progress")],
                           env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if r.returncode != 0 or not os.path.exists(frame):
            raise SystemExit(f"{game} did not draw the title: {r.stderr.strip()[-300:]}")
        title = cairo.ImageSurface.create_from_png(frame)
    s, ctx = surface(w, h)
    ctx.scale(w / title.get_width(), h / title.get_height())
    ctx.set_source_surface(title, 0, 0)
    ctx.get_source().set_filter(cairo.FILTER_GOOD)
    ctx.paint()
    save_png(s, os.path.join(out_dir, name))
