#!/usr/bin/python3
"""Searches the image sizes of one level's pieces for a pile that stands as
it is drawn: no overlaps, small start drops, no piece leaving the pile in the
first seconds, touchable pictures that fill their images, bodies inside their
sprites, nothing under the top buttons, and the untouched level still lost by
time (the chick never reaches the ground). No piece is made thinner than
check_levels' thin limit (14 design units), nor thinner than a floor given
for it (--thick, --as-thick-as).

It changes only the sizes of images that this level alone uses (their
sizes in the art of the level's file), one step at a time, keeping a step
when the level's score of faults (check_levels.py's figures, weighted) goes
down. Each try draws the changed pictures and writes the level's file with
their outlines into a copy of assets/ and runs the game headless, so the
figures are those of the real bodies.

    fit_sizes.py LEVEL [--rounds R] [--freeze IMAGE ...] [--thick IMAGE:T ...]
                 [--as-thick-as DIR] [--within-limits] [--allow FIGURE:VALUE ...]
                 [--write] [--work DIR] [--perch BINARY] [--jobs J]

--thick IMAGE:T keeps the image's drawn thickness (its opaque extent across
its thin side) at T or more; --as-thick-as DIR keeps every image at least as
thick as its picture in DIR (earlier art). A piece below its floor at the
start counts as a fault until it grows to it. --within-limits keeps only
steps after which the level is within every limit (its allowances included;
a piece thinner than the thin limit only counts as short of its floor), so
from a pile that stands, pieces grow towards their floors only as far as the
pile lets them. --allow FIGURE:VALUE searches as if the level had that
allowance (to find what a thicker piece would need; a real one goes into
the "check" of the level's file, with its reason).
--write puts the sizes found (and the outline numbers of --vary) into the
art of the level's file (then re-run assetgen).
--perch plays the tries with another build of the game; --jobs runs that
many games at once (4).
"""
import argparse
import concurrent.futures
import json
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, HERE)

import check_levels as cl  # noqa: E402
from perchgen import build, levels  # noqa: E402
from perchgen.catalog import PIECES  # noqa: E402
from perchgen.common import Manifest  # noqa: E402

ROOT = cl.ROOT
ASSETS = os.path.join(ROOT, "assets")
UNTOUCHED_FRAMES = (601, 1201, 1801, 2401)
JOBS = [4]  # games at once (--jobs)
PERCH = [os.path.join(cl.build_dir(), "perch")]  # the game that plays the tries (--perch)


def level_users():
    tables = levels.pieces()
    users = {}
    for level, rows in tables.items():
        for image, _ in rows:
            users.setdefault(image, set()).add(level)
    return users, tables


def shapes_default(image, key):
    import inspect
    from perchgen import shapes
    fn = shapes.KINDS[PIECES[image].get("shape", "box")]
    return inspect.signature(fn).parameters[key].default


def level_file(n):
    return os.path.join(ASSETS, levels.FOLDER, levels.index()[n - 1])


def write_level(path, doc):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(levels.dumps(levels.with_outlines(doc)))


class Level:
    def __init__(self, n, work, table, images):
        self.n = n
        self.work = work
        self.table = table
        self.images = images
        self.manifest = Manifest(os.path.join(ASSETS, "manifest.tsv"))
        # the level's file as it is now, with the sizes and outline numbers tried
        self.doc = json.loads(json.dumps(levels.read(n)))
        if os.path.exists(work):
            shutil.rmtree(work)
        shutil.copytree(ASSETS, work)
        self.dirs = [work]
        # the level's pictures and outlines as its file says now (assets/
        # may not have been regenerated yet)
        for image in sorted({img for img, _ in table if img in PIECES}):
            self.set_size(image, *self.size(image))

    def size(self, image):
        return self.manifest.size(image)

    def set_size(self, image, w, h):
        row = self.manifest.by_file[image]
        row["width"], row["height"] = w, h
        art = self.doc["art"][image]
        art["size"] = [w, h]
        art.update(PIECES[image])
        path = os.path.join(self.work, image)
        if os.path.exists(path):
            os.unlink(path)
        build.make(self.manifest, self.work, image)
        write_level(os.path.join(self.work, levels.FOLDER, levels.index()[self.n - 1]), self.doc)
        cl.forget_picture(image)

    def thickness(self, image):
        return cl.picture_thickness(image, self.dirs)

    def dump(self, f):
        return cl.run_game(PERCH[0], self.n, f,
                           os.path.join(self.work, f"_dump{f}.json"), self.work)

    def figures(self, most_overlaps=None):
        """The level's figures; None when it has more overlaps than
        `most_overlaps` at its start (not worth playing on)."""
        first = self.dump(1)
        if most_overlaps is not None:
            quick = cl.check(self.n, first, [], self.table, self.dirs)
            if quick["overlaps"] > most_overlaps:
                return None
        frames = cl.LATER_FRAMES + UNTOUCHED_FRAMES
        with concurrent.futures.ThreadPoolExecutor(min(len(frames), JOBS[0])) as pool:
            dumps = dict(zip(frames, pool.map(self.dump, frames)))
        res = cl.check(self.n, first, [dumps[f] for f in cl.LATER_FRAMES], self.table, self.dirs)
        # the untouched level: the chick stays off the ground
        items = cl.items_of(first, self.table)
        ground = next((it for it in items if it.label == "ground"), None)
        top = max(y for p in ground.polys for _, y in p) if ground else 222.0
        low = min(chick_bottom(dumps[f], self.table) for f in UNTOUCHED_FRAMES)
        res["chick_clear"] = low - top
        return res


def within(res):
    """Within every limit but the thin one (a floor's shortfall counts for that),
    and the untouched chick clear of the ground."""
    return res["chick_clear"] >= 4.0 and not any(not f.startswith("THIN") for f in res["faults"])


def chick_bottom(nodes, table):
    for it in cl.items_of(nodes, table):
        if it.label == "chick":
            return min(y for p in it.polys for _, y in p)
    return 1e9


def score(res, sizes=(), start=None, short=0.0):
    """Faults weigh most; within the limits, smaller drops and a tighter pile
    still count a little, and so do sizes far from where they started.
    `short`: how far the pieces fall short of their thickness floors, in all."""
    s = 0.0
    s += 200.0 * res["overlaps"] + 50.0 * res.get("overlap_depth", 0.0)
    s += 1000.0 * (res["chick_clear"] < 4.0)
    s += 50.0 * max(0.0, res["undrawn"][0] - cl.UNDRAWN_LIMIT)
    s += 30.0 * max(0.0, res["overshoot"][0] - cl.OVERSHOOT_LIMIT)
    s += 10.0 * max(0.0, res["gap"][0] - cl.GAP_LIMIT)
    s += 20.0 * max(0.0, res["moved"][0] - cl.MOVED_LIMIT)
    s += 20.0 * max(0.0, res["still"][0] - cl.STILL_LIMIT)
    s += 20.0 * max(0.0, abs(res["tilt"]) - cl.TILT_LIMIT)
    s += 100.0 * len(res["buttons"])
    s += 200.0 * max(0.0, res["outside"][0] - cl.OUTSIDE_LIMIT)
    s += 50.0 * max(0.0, cl.THIN_LIMIT - res["thin"][0]) + 20.0 * short
    s += 0.3 * res["gap"][0] + 0.1 * res["moved"][0] + 0.1 * res["still"][0] + 0.3 * abs(res["tilt"])
    for image, (w, h) in sizes:
        if start:
            s += 0.02 * (abs(w - start[image][0]) + abs(h - start[image][1]))
    return s


def describe(res):
    return (f"overlaps {res['overlaps']} undrawn {res['undrawn'][0]} overshoot {res['overshoot'][0]:.1f} "
            f"gap {res['gap'][0]:.1f} moved {res['moved'][0]:.1f} still {res['still'][0]:.1f} "
            f"tilt {res['tilt']:.0f} buttons {len(res['buttons'])} outside {res['outside'][0]:.0%} "
            f"thin {res['thin'][0]} chick clear {res['chick_clear']:.0f}")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("level", type=int)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--freeze", action="append", default=[])
    ap.add_argument("--only", action="append", default=[], help="change only these images")
    ap.add_argument("--steps", default="16,8,4,2,1")
    ap.add_argument("--vary", action="append", default=[],
                    help="IMAGE:KEY, a number of the image's outline to search too (steps of 0.01 per px step)")
    ap.add_argument("--thick", action="append", default=[], help="IMAGE:T, its drawn thickness stays T or more")
    ap.add_argument("--as-thick-as", metavar="DIR", help="no image drawn thinner than its picture in DIR")
    ap.add_argument("--within-limits", action="store_true", help="keep only steps within every limit")
    ap.add_argument("--allow", action="append", default=[], help="FIGURE:VALUE, an allowance to try")
    ap.add_argument("--write", action="store_true")
    ap.add_argument("--work", default=None)
    ap.add_argument("--budget", type=float, default=1e9, help="seconds to search at most")
    ap.add_argument("--perch", default=PERCH[0], help="the game binary that plays the tries")
    ap.add_argument("--jobs", type=int, default=JOBS[0], help="games at once")
    args = ap.parse_args()
    PERCH[0], JOBS[0] = args.perch, max(1, args.jobs)
    users, tables = level_users()
    n = args.level
    for v in args.allow:
        figure, value = v.split(":")
        cl.ALLOWED.setdefault(n, {})[figure] = (float(value), "tried")
    table = tables[n]
    images = sorted({img for img, _ in table if users[img] == {n} and img in PIECES})
    images = [i for i in images if i not in args.freeze and (not args.only or i in args.only)]
    # pictures whose body is another picture's outline (in units of its
    # width) keep that picture's proportions
    borrowed = {p["image"] for p in levels.read(n)["pieces"] if p.get("outline", p["image"]) != p["image"]}
    borrowed &= set(images)
    lv = Level(n, args.work or f"/tmp/fit_sizes/{n}", table, images)
    start = {img: lv.size(img) for img in images}
    floors = {img: cl.THIN_LIMIT for img in images}
    if args.as_thick_as:
        for img in images:
            if os.path.exists(os.path.join(args.as_thick_as, img)):
                floors[img] = max(floors[img], cl.picture_thickness(img, [args.as_thick_as]))
    for v in args.thick:
        image, t = v.rsplit(":", 1)
        floors[image] = float(t)

    def shortfall():
        return sum(max(0.0, floors[img] - lv.thickness(img)) for img in images)

    def too_thin(img, before):
        """Made thinner than its floor (growing towards it is fine)."""
        t = lv.thickness(img)
        return t < floors[img] and t < before

    def sized(res):
        if res is None:
            return float("inf")
        if args.within_limits and not within(res):
            return float("inf")
        return score(res, [(img, lv.size(img)) for img in images], start, shortfall())
    for img in images:
        if lv.thickness(img) < floors[img]:
            print(f"  {img} is {lv.thickness(img)} thick, its floor {floors[img]:g}", flush=True)
    best = lv.figures()
    if args.within_limits and not within(best):
        raise SystemExit(f"fit_sizes: level {n} starts beyond a limit: {describe(best)}")
    best_s = sized(best)
    print(f"level {n} start: {best_s:.1f}  {describe(best)}", flush=True)
    steps = [int(s) for s in args.steps.split(",")]

    def moves_of(step):
        """Changes of one image, then of two at once (one grows where the
        other shrinks, or both the same way), as [(image, dw, dh), ...];
        a change of an outline's number is (image, key, delta)."""
        out = []
        for v in args.vary:
            image, key = v.split(":")
            out += [[(image, key, 0.01 * step)], [(image, key, -0.01 * step)]]
        for image in images:
            if image in borrowed:
                w, h = lv.size(image)
                out += [[(image, step, round(step * h / w))], [(image, -step, -round(step * h / w))]]
            elif PIECES[image].get("shape") == "circle":
                out += [[(image, step, step)], [(image, -step, -step)]]
            else:
                out += [[(image, 0, step)], [(image, 0, -step)], [(image, step, 0)], [(image, -step, 0)],
                        [(image, step, step)], [(image, -step, -step)]]
        for i, a in enumerate(images):
            for b in images[i + 1:]:
                if "circle" in (PIECES[a].get("shape"), PIECES[b].get("shape")) or {a, b} & borrowed:
                    continue
                for sa, sb in ((1, -1), (-1, 1), (1, 1), (-1, -1)):
                    out.append([(a, 0, sa * step), (b, 0, sb * step)])
                    out.append([(a, sa * step, 0), (b, sb * step, 0)])
        return out

    import time
    deadline = time.time() + args.budget
    for rnd in range(args.rounds):
        improved = False
        for step in steps:
            for move in moves_of(step):
                if time.time() > deadline:
                    break
                if isinstance(move[0][1], str):  # an outline's number
                    image, key, delta = move[0]
                    before = PIECES[image].get(key, shapes_default(image, key))
                    PIECES[image][key] = round(before + delta, 4)
                    thick = lv.thickness(image)
                    lv.set_size(image, *lv.size(image))
                    res = None if too_thin(image, thick) else lv.figures(most_overlaps=best["overlaps"])
                    s = sized(res)
                    if s < best_s - 0.05:
                        best, best_s = res, s
                        improved = True
                        print(f"  {image} {key}={PIECES[image][key]}: {s:.1f}  {describe(res)}", flush=True)
                    else:
                        PIECES[image][key] = before
                        lv.set_size(image, *lv.size(image))
                    continue
                old = {img: lv.size(img) for img, _, _ in move}
                new = {img: (old[img][0] + dw, old[img][1] + dh) for img, dw, dh in move}
                if any(w < 4 or h < 4 for w, h in new.values()):
                    continue
                thick = {img: lv.thickness(img) for img in new}
                for img, (w, h) in new.items():
                    lv.set_size(img, w, h)
                thinned = any(too_thin(img, thick[img]) for img in new)
                res = None if thinned else lv.figures(most_overlaps=best["overlaps"])
                s = sized(res)
                if s < best_s - 0.05:
                    best, best_s = res, s
                    improved = True
                    what = ", ".join(f"{img} {w}x{h}" for img, (w, h) in new.items())
                    print(f"  {what}: {s:.1f}  {describe(res)}", flush=True)
                else:
                    for img, (w, h) in old.items():
                        lv.set_size(img, w, h)
        if not improved:
            break
    print(f"level {n} end: {best_s:.1f}  {describe(best)}")
    for f in best["faults"]:
        print(f"  {f}")
    sizes = {img: lv.size(img) for img in images}
    print("sizes: " + json.dumps(sizes))
    for v in args.vary:
        image, key = v.split(":")
        print(f"outline: {image} {key}={PIECES[image].get(key)}")
    if args.write:
        # the level's own file: its art, and the outlines made from it
        write_level(level_file(n), lv.doc)
        print(f"written into {os.path.relpath(level_file(n), ROOT)} (re-run assetgen for its pictures)")


if __name__ == "__main__":
    main()
