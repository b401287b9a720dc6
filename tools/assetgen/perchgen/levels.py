"""The level files (assets/levels/): one JSON file a level, listed in play
order by levels/index.json, with the materials a piece can be made of in
levels/materials.json. The game reads them with its own loader
(levels/level_file.h); the generator, the checks and fit_sizes read them here.

A level file says everything about its level: its frame, the chick's start,
every piece (picture, place, turn, body, material, settings), the test order
and the bomb, its art (each picture's size, look and outline, from which the
picture and its body are both made) and its check allowances. The polygons of
the outlines ("outlines") are the generator's: it writes them from the art,
so that a body is always the outline its picture is drawn round.

The generator writes every level file back in one layout (dump), so a file
reads the same whoever last wrote it: a person, the generator or an editor."""
import json
import os
import re

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
ASSETS = os.path.join(ROOT, "assets")
FOLDER = "levels"  # below assets/
INDEX = f"{FOLDER}/index.json"
MATERIALS = f"{FOLDER}/materials.json"
FORMAT = 1
LINE = 100  # a value is written on one line when it fits in this many characters
_NAME = re.compile(r"^level([1-9][0-9]*)\.json$")


def path(name, assets=None):
    return os.path.join(assets or ASSETS, name)


_JSON = {}


def _read_json(file):
    """The file's JSON, read once (forget() reads it again)."""
    if file not in _JSON:
        try:
            with open(file, encoding="utf-8") as f:
                _JSON[file] = json.load(f)
        except (OSError, ValueError) as e:
            raise SystemExit(f"{os.path.relpath(file, ROOT)}: {e}")
    return _JSON[file]


def dump(value, indent=0, column=0):
    """The one layout of a level file: a value on one line where it fits in
    LINE characters from where it starts, else one member (or element) a
    line, two spaces further in."""
    flat = json.dumps(value, ensure_ascii=False)
    if column + len(flat) <= LINE or not isinstance(value, (dict, list)) or not value:
        return flat
    pad = " " * (indent + 2)
    rows = []
    if isinstance(value, dict):
        for k, v in value.items():
            head = f"{pad}{json.dumps(k, ensure_ascii=False)}: "
            rows.append(head + dump(v, indent + 2, len(head)))
        return "{\n" + ",\n".join(rows) + "\n" + " " * indent + "}"
    rows = [pad + dump(v, indent + 2, len(pad)) for v in value]
    return "[\n" + ",\n".join(rows) + "\n" + " " * indent + "]"


def dumps(doc):
    return dump(doc) + "\n"


def files_present(assets=None):
    """The level files in the folder, in the order of their numbers, which
    must run 1, 2, 3 ... with none left out."""
    folder = path(FOLDER, assets)
    numbered = sorted((int(m.group(1)), n) for n in os.listdir(folder) if (m := _NAME.match(n)))
    for place, (number, name) in enumerate(numbered, 1):
        if number != place:
            raise SystemExit(f"{FOLDER}/: level{place}.json is missing (there is {name}): levels are "
                             "numbered 1, 2, 3 ... in play order")
    return [name for _, name in numbered]


def index_doc(names):
    return {"format": FORMAT, "levels": names}


def index(assets=None):
    """The level files in play order, as levels/index.json lists them."""
    doc = _read_json(path(INDEX, assets))
    if doc.get("format") != FORMAT or not isinstance(doc.get("levels"), list):
        raise SystemExit(f"{INDEX}: not a level list of format {FORMAT}")
    return doc["levels"]


def numbers(assets=None):
    return list(range(1, len(index(assets)) + 1))


_CACHE = {}


def read_file(name, assets=None):
    """The level file of that name in the level folder, as a dict (read once)."""
    file = path(f"{FOLDER}/{name}", assets)
    if file not in _CACHE:
        _CACHE[file] = _read_json(file)
    return _CACHE[file]


def read(n, assets=None):
    """Level n of the level list, as a dict."""
    names = index(assets)
    if not 1 <= n <= len(names):
        raise SystemExit(f"there is no level {n}: {INDEX} lists {len(names)}")
    return read_file(names[n - 1], assets)


def forget(assets=None):
    """Reads the level files again on their next use (after a change)."""
    global _ART
    _CACHE.clear()
    _JSON.clear()
    _ART = None


def materials(assets=None):
    """{name: entry} of levels/materials.json."""
    doc = _read_json(path(MATERIALS, assets))
    return doc["materials"]


def takeable(material, assets=None):
    """Whether a tap takes a piece of this material (a break or a blast)."""
    return materials(assets)[material]["taken"] != "never"


def pieces(levels=None, assets=None):
    """{level: [(image, material), ...]} in creation order."""
    levels = levels or numbers(assets)
    return {n: [(p["image"], p["material"]) for p in read(n, assets)["pieces"]] for n in levels}


def allowances(n, assets=None):
    """{figure: (limit, why)} of level n's check allowances."""
    return {k: (v["limit"], v["why"]) for k, v in read(n, assets).get("check", {}).items()}


_ART = None


def art(assets=None):
    """{image: (entry, where)} over every level file present: the art of each
    picture. A picture two levels show is described the same in both, or it
    is an error: one picture serves one kind of piece."""
    global _ART
    if _ART is None or assets:
        found = {}
        for n, name in enumerate(files_present(assets), 1):
            doc = read_file(name, assets)
            for image, entry in doc.get("art", {}).items():
                if image in found and found[image][0] != entry:
                    raise SystemExit(f"{image} is described one way in {found[image][1]} and another in "
                                     f"level {n}'s file: one picture cannot look like both")
                found.setdefault(image, (entry, f"level {n}'s file"))
        if assets:
            return found
        _ART = found
    return _ART


def material_of_images(assets=None):
    """{image: material} over every level file present; an image whose pieces
    are of two materials is an error, since its picture cannot say both."""
    mats, where = {}, {}
    for level, name in enumerate(files_present(assets), 1):
        rows = [(p["image"], p["material"]) for p in read_file(name, assets)["pieces"]]
        for number, (image, material) in enumerate(rows, 1):
            if image in mats and mats[image] != material:
                raise SystemExit(f"{image} is {mats[image]} at {where[image]} but {material} at level {level} "
                                 f"piece {number}: one picture cannot look like both")
            mats.setdefault(image, material)
            where.setdefault(image, f"level {level} piece {number}")
    return mats


def outline_images(doc):
    """The pictures whose outlines the level's pieces take as bodies."""
    names = []
    for p in doc["pieces"]:
        if p["body"] == "outline":
            name = p.get("outline", p["image"])
            if name not in names:
                names.append(name)
    return names


# The keys of a picture's art that are not its outline's parameters.
NOT_OUTLINE = ("look", "shape", "material", "size", "about")


def outline_of(entry):
    """The convex polygons of a picture's outline as the game reads them:
    counter-clockwise, in units of the picture's width from its bottom-left
    corner, six decimals."""
    from . import shapes
    w, h = entry["size"]
    params = {k: v for k, v in entry.items() if k not in NOT_OUTLINE}
    parts = shapes.parts_for(entry.get("shape", "box"), w, h, params)
    return [[[round(x / w, 6), round(y / w, 6)] for (x, y) in part] for part in parts]


def check_art(n, doc):
    """Every picture a piece shows or takes its outline from has its art in
    the level's own file, with a size."""
    art = doc.get("art", {})
    for number, p in enumerate(doc["pieces"], 1):
        for image in [p["image"]] + ([p["outline"]] if "outline" in p else []):
            entry = art.get(image)
            if entry is None:
                raise SystemExit(f"level {n}'s file: piece {number} shows {image}, which its \"art\" does not "
                                 "describe (its size, look and outline)")
            size = entry.get("size")
            if not (isinstance(size, list) and len(size) == 2 and all(isinstance(v, int) and v > 0 for v in size)):
                raise SystemExit(f"level {n}'s file: the art of {image} has no \"size\": [width, height] in pixels")


def with_outlines(doc):
    """The level file with its "outlines" made from its art: where the
    member is, or at the end."""
    made = {image: outline_of(doc["art"][image]) for image in outline_images(doc)}
    out = dict(doc)
    if made:
        out["outlines"] = made
    else:
        out.pop("outlines", None)
    return out
