#!/usr/bin/python3
"""The page's files around the compiled game (web.cmake runs both steps).

  site.py packs --table T --out DIR --stage DIR --js FILE ROOT@MOUNT ...
      Splits the game's files into the packages of table T (first matching
      pattern wins; see packaging/web/packs.txt), each one file
      NAME-HASH.data in DIR, and writes FILE, a --pre-js script that tells
      the page (web_pre.js) each package's URL, size and files. A picture of
      the 2x set (.../2x/NAME) goes where its 1x picture goes, into that
      package's 2x twin (core2x, levels2x): only a page that shows the
      picture at more than 1.2 device pixels per design unit fetches those,
      once the levels have come. PNGs go in as
      palette images (pngquant, when it keeps the picture close enough:
      quality 85 at least, and only when smaller), kept in the stage folder
      between builds. Older packages in DIR are removed.

  site.py finish --link DIR --out DIR --sw TEMPLATE --icons DIR --poster PNG --stage DIR
      After the link (emcc's index.html, index.js and index.wasm in the link
      folder): the page in DIR, the site folder, which holds nothing else.
      index.js, index.wasm, the icons and the favicon under names of their
      content (index-HASH.js, icon-192-HASH.png, ...; index.html and the web
      app manifest name those), the poster PNG inlined into index.html as its
      first picture, the service worker sw.js, made from TEMPLATE with this
      build's version (a hash over every file it keeps) and the list of those
      files with their SHA-256, so that a worker only ever keeps whole builds,
      and beside every file that compresses, its .gz and .br (for a server
      that sends them to a browser that asks: see README). Prints each
      file's bytes, raw, gzip and brotli.

Everything is deterministic: the same sources give the same files.
"""
import argparse
import base64
import fnmatch
import gzip
import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import sys
from html import escape as html_escape

import brotli  # Debian's python3-brotli

NAME = "Perch"
DESCRIPTION = "Tap pieces out of the pile and bring the chick down gently: 50 physics puzzles."
THEME = "#4FB1EE"        # the title's sky at its top
BACKGROUND = "#000000"   # the page's letterbox


def read_table(path):
    rules = []
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            parts = line.split()
            if len(parts) != 2:
                sys.exit(f"{path}:{n}: expected 'package pattern'")
            rules.append((parts[0], parts[1]))
    return rules


HIGH_SCALE, HIGH_DIR = 2, "/2x/"


def package_of(rules, path):
    """The package of a file: the table's, or for a 2x picture the 2x twin of
    its 1x picture's package ("-" for none)."""
    if HIGH_DIR in path:
        base = package_of(rules, path.replace(HIGH_DIR, "/", 1))
        return "-" if base == "-" else f"{base}{HIGH_SCALE}x"
    for name, pattern in rules:
        if fnmatch.fnmatchcase(path, pattern):
            return name
    return "-"


def palette_png(src, stage, quality="85-100"):
    """The palette version of src when pngquant keeps the picture (within
    `quality`) and saves bytes, else src itself; cached in `stage` by the
    source's hash."""
    with open(src, "rb") as f:
        data = f.read()
    # (the stage's names of the usual quality stay as they were)
    digest = hashlib.sha256(data + (b"" if quality == "85-100" else quality.encode())).hexdigest()[:16]
    cached = os.path.join(stage, digest + ".png")
    kept = os.path.join(stage, digest + ".orig")
    if os.path.exists(cached):
        return cached
    if os.path.exists(kept):
        return src
    if shutil.which("pngquant"):
        tmp = cached + ".tmp"
        r = subprocess.run(["pngquant", f"--quality={quality}", "--speed", "3", "--strip",
                            "--skip-if-larger", "--force", "--output", tmp, "--", src],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           env={**os.environ, "OMP_NUM_THREADS": "1"})
        if r.returncode == 0 and os.path.exists(tmp):
            os.replace(tmp, cached)
            return cached
        if os.path.exists(tmp):
            os.remove(tmp)
        # 98: not smaller, 99: not close enough; either way the original is used
        if r.returncode in (98, 99):
            open(kept, "w").close()
    return src


def cmd_packs(args):
    rules = read_table(args.table)
    os.makedirs(args.stage, exist_ok=True)
    entries = {}  # package -> [(page path, source file)]
    for given in args.roots:
        root, mount = given.split("@", 1)
        for dirpath, dirnames, filenames in os.walk(root):
            dirnames.sort()
            for fn in sorted(filenames):
                src = os.path.join(dirpath, fn)
                page = mount.rstrip("/") + "/" + os.path.relpath(src, root).replace(os.sep, "/")
                name = package_of(rules, page)
                if name != "-":
                    entries.setdefault(name, []).append((page, src))
    if "core" not in entries:
        sys.exit("site.py: the table puts no file in the package 'core'")

    jobs = [(page, src) for files in entries.values() for page, src in files
            if src.endswith(".png")]
    from concurrent.futures import ThreadPoolExecutor
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        chosen = dict(zip([p for p, _ in jobs],
                          pool.map(lambda j: palette_png(j[1], args.stage), jobs)))

    os.makedirs(args.out, exist_ok=True)
    packages, keep = [], set()
    for name in sorted(entries, key=lambda n: (n != "core", n)):
        blob, files = bytearray(), []
        for page, src in entries[name]:
            with open(chosen.get(page, src), "rb") as f:
                data = f.read()
            files.append([page, len(blob), len(data)])
            blob += data
        url = f"{name}-{hashlib.sha256(blob).hexdigest()[:12]}.data"
        keep.add(url)
        path = os.path.join(args.out, url)
        if not os.path.exists(path) or os.path.getsize(path) != len(blob):
            with open(path + ".tmp", "wb") as f:
                f.write(blob)
            os.replace(path + ".tmp", path)
        pack = {"name": name, "url": url, "size": len(blob), "files": files}
        if name.endswith(f"{HIGH_SCALE}x") and name[:-2] in entries:
            pack.update(scale=HIGH_SCALE, of=name[:-2])
        packages.append(pack)
    for old in os.listdir(args.out):
        if old.endswith(".data") and old not in keep:
            os.remove(os.path.join(args.out, old))
    script = ("// Made by site.py: the game's file packages (web_pre.js loads them).\n"
              f"Module['perchPacks'] = {json.dumps(packages, separators=(',', ':'))};\n")
    if not os.path.exists(args.js) or open(args.js, encoding="utf-8").read() != script:
        with open(args.js, "w", encoding="utf-8") as f:
            f.write(script)
    for p in packages:
        print(f"  {p['url']}: {len(p['files'])} files, {p['size']} bytes")


def favicon(png_paths):
    """An .ico holding the given PNGs as they are (every current browser reads PNG entries)."""
    images = [open(p, "rb").read() for p in png_paths]
    head = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    table, body = b"", b""
    for data in images:
        w, h = struct.unpack(">II", data[16:24])
        table += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        body += data
    return head + table + body


def write_if_changed(path, data):
    if isinstance(data, str):
        data = data.encode("utf-8")
    if os.path.exists(path) and open(path, "rb").read() == data:
        return
    with open(path + ".tmp", "wb") as f:
        f.write(data)
    os.replace(path + ".tmp", path)


def content_name(stem, ext, data):
    return f"{stem}-{hashlib.sha256(data).hexdigest()[:12]}{ext}"


# A compressed copy is kept only where it saves at least this share of the
# bytes (the packages' pictures and sounds are compressed already).
WORTH = 0.05


def compressed(data):
    """The gzip and brotli forms of `data` worth sending instead of it
    ({".gz": bytes, ".br": bytes}, either or both may be missing)."""
    forms = {".gz": gzip.compress(data, compresslevel=9, mtime=0),
             ".br": brotli.compress(data, quality=11)}
    return {ext: b for ext, b in forms.items() if len(b) <= len(data) * (1 - WORTH)}


def cmd_finish(args):
    out, link = args.out, args.link
    os.makedirs(out, exist_ok=True)
    site = {}  # file name in the site -> bytes

    # The icons and the favicon, named after their content as the game's code
    # is, so that a server may let browsers keep every file but index.html,
    # sw.js and the manifest for good.
    icons = {}
    for size in (192, 512):
        with open(os.path.join(args.icons, f"web_icon_{size}.png"), "rb") as f:
            data = f.read()
        icons[size] = content_name(f"icon-{size}", ".png", data)
        site[icons[size]] = data
    ico = favicon([os.path.join(args.icons, "icon_48.png")])
    ico_name = content_name("favicon", ".ico", ico)
    site[ico_name] = ico
    manifest = {
        "name": NAME,
        "short_name": NAME,
        "description": DESCRIPTION,
        "start_url": "./index.html",
        "scope": "./",
        "display": "fullscreen",
        "display_override": ["fullscreen", "standalone"],
        "orientation": "portrait",
        "theme_color": THEME,
        "background_color": BACKGROUND,
        "icons": [
            {"src": icons[192], "sizes": "192x192", "type": "image/png", "purpose": "any"},
            {"src": icons[512], "sizes": "512x512", "type": "image/png", "purpose": "any"},
            {"src": icons[192], "sizes": "192x192", "type": "image/png", "purpose": "maskable"},
            {"src": icons[512], "sizes": "512x512", "type": "image/png", "purpose": "maskable"},
        ],
    }
    site["manifest.webmanifest"] = (json.dumps(manifest, indent=2) + "\n").encode()

    # The game's code under names of its content, as the packages are: a
    # page asks only for the files of its own build, so that no worker or
    # cache can ever hand it a part of another one. index.html names them.
    with open(os.path.join(link, "index.wasm"), "rb") as f:
        wasm = f.read()
    wasm_name = content_name("index", ".wasm", wasm)
    with open(os.path.join(link, "index.js"), encoding="utf-8") as f:
        js = f.read()
    for quote in "\"'":
        if js.count(f"{quote}index.wasm{quote}") == 1:
            js = js.replace(f"{quote}index.wasm{quote}", f"{quote}{wasm_name}{quote}")
            break
    else:
        sys.exit("site.py: index.js does not name index.wasm exactly once")
    js_name = content_name("index", ".js", js.encode())
    site[wasm_name] = wasm
    site[js_name] = js.encode()

    # The page: its script, icons and first picture (the poster, inlined, so
    # that it shows with the page's first paint, before any other file came).
    with open(os.path.join(link, "index.html"), encoding="utf-8") as f:
        html = f.read()
    poster = palette_png(args.poster, args.stage, quality="60-100")
    with open(poster, "rb") as f:
        poster_uri = "data:image/png;base64," + base64.b64encode(f.read()).decode()
    packs = sorted(f for f in os.listdir(out) if f.endswith(".data"))
    for pattern, value in ((r"'index\.js'", f"'{js_name}'"),
                           (r'"icon-192\.png"', f'"{icons[192]}"'),
                           (r'"favicon\.ico"', f'"{ico_name}"'),
                           (r'"@POSTER@"', f'"{poster_uri}"'),
                           (r'"@DESCRIPTION@"', '"' + html_escape(DESCRIPTION) + '"')):
        html, n = re.subn(pattern, lambda m: value, html)
        if n == 0:
            sys.exit(f"site.py: index.html has no {pattern}")
    site["index.html"] = html.encode()

    # What the service worker keeps: every file of the page and the packages.
    for name in packs:
        with open(os.path.join(out, name), "rb") as f:
            site[name] = f.read()
    files, whole = [], hashlib.sha256()
    for name in ["index.html", js_name, wasm_name, "manifest.webmanifest", ico_name,
                 icons[192], icons[512]] + packs:
        digest = hashlib.sha256(site[name]).hexdigest()
        # The 2x sets are kept only once a page has asked for them: a page
        # shown at 1x never needs their megabytes.
        later = re.match(rf"\w+{HIGH_SCALE}x-[0-9a-f]+\.data$", name)
        files.append([name, digest, "later"] if later else [name, digest])
        whole.update(f"{name} {digest}\n".encode())
    version = whole.hexdigest()[:16]
    with open(args.sw, encoding="utf-8") as f:
        template = f.read()
    site["sw.js"] = template.replace("'@VERSION@'", json.dumps(version)).replace(
        "'@FILES@'", json.dumps(files, indent=1)).encode()

    # Every file as it is and, where it pays, compressed beside it; nothing
    # else stays in the folder (an older build's files, emcc's own names).
    keep, table = set(), []
    for name, data in site.items():
        if not name.endswith(".data"):  # (site.py packs wrote those)
            write_if_changed(os.path.join(out, name), data)
        keep.add(name)
        forms = compressed(data)
        for ext, packed in forms.items():
            write_if_changed(os.path.join(out, name + ext), packed)
            keep.add(name + ext)
        table.append((name, len(data), len(forms.get(".gz", data)), len(forms.get(".br", data))))
    for old in os.listdir(out):
        path = os.path.join(out, old)
        if old not in keep and os.path.isfile(path):
            os.remove(path)
    print(f"  sw.js: build {version}, {len(files)} files")
    print("  | file | bytes | gzip | brotli |")
    for name, raw, gz, br in table:
        print(f"  | {name} | {raw} | {gz} | {br} |")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = ap.add_subparsers(dest="cmd", required=True)
    p = sub.add_parser("packs")
    p.add_argument("--table", required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--stage", required=True)
    p.add_argument("--js", required=True)
    p.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    p.add_argument("roots", nargs="+", help="ROOT@MOUNT: a folder and its place in the page")
    f = sub.add_parser("finish")
    f.add_argument("--link", required=True, help="emcc's output folder")
    f.add_argument("--out", required=True)
    f.add_argument("--sw", required=True)
    f.add_argument("--icons", required=True)
    f.add_argument("--poster", required=True)
    f.add_argument("--stage", required=True)
    args = ap.parse_args()
    cmd_packs(args) if args.cmd == "packs" else cmd_finish(args)


if __name__ == "__main__":
    main()
