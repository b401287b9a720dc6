"""The level files as the game reads them: each written back in the one
layout with the outlines of its pictures made from its art; the level list,
made from the level files present; the materials, written back as they are.
Their source is the level folder beside the manifest (levels.ASSETS, or a
copy fit_sizes works in)."""
import json
import os

from . import levels
from .registry import maker


def _write(out_dir, name, doc):
    path = os.path.join(out_dir, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(levels.dumps(doc))


@maker("levels/level*.json")
def level_file(manifest, out_dir, name):
    n = int(name[len("levels/level"):-len(".json")])
    doc = levels.read_file(os.path.basename(name), manifest.assets)
    levels.check_art(n, doc)
    _write(out_dir, name, levels.with_outlines(doc))


@maker("levels/index.json")
def level_list(manifest, out_dir, name):
    _write(out_dir, name, levels.index_doc(levels.files_present(manifest.assets)))


@maker("levels/materials.json")
def materials(manifest, out_dir, name):
    with open(levels.path(levels.MATERIALS, manifest.assets), encoding="utf-8") as f:
        _write(out_dir, name, json.load(f))
