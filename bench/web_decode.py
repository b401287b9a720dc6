#!/usr/bin/python3
"""Decoding the page's pictures: stb_image in the wasm against the browser's
own decoder (createImageBitmap), in Debian's headless Chromium.

Takes the PNG files of the built site's packages (build-web/site/, or --site), as
the page has them (palette pictures where site.py made them), and times, for
each package, decoding all of them one after the other:
  - "stb (wasm)": stbi_load_from_memory in a small wasm built here with the
    game's compiler and flags (emcc -O3) from the stb sources scripts/web
    fetched, the bytes already in the wasm's memory, as the game has them;
  - "bitmap": createImageBitmap of each file (decoded, unpremultiplied);
  - "bitmap + pixels": that, drawn on a canvas and read back with
    getImageData, the RGBA the engine keeps (for its CPU renderer and its
    opacity test);
  - "bitmap, all at once": every createImageBitmap started together, as a
    page could (the browser decodes on threads of its own).
Each figure is the median of --runs runs, in ms. It also prints how many
bytes stb_image's PNG decoding adds to a wasm (the small one built with and
without its decoding call).

    bench/web_decode.py [--site build-web/site] [--runs 7] [--packs core,levels,core2x,levels2x]

Run it pinned to idle cores on a shared machine (taskset -c N-M).
"""
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from browser_test import Page, serve  # noqa: E402

DECODER = r"""
#define STBI_ONLY_PNG
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#include <emscripten.h>
#include <stdlib.h>
// Pixels decoded by the last decode_all (a check that it did decode them).
static double decoded_pixels = 0;
EMSCRIPTEN_KEEPALIVE double pixels_decoded(void) { return decoded_pixels; }
// Decodes `count` PNG files laid end to end at `bytes` (sizes at `sizes`);
// returns the milliseconds it took, or -1 when one does not decode.
EMSCRIPTEN_KEEPALIVE double decode_all(const unsigned char* bytes, const int* sizes, int count) {
    decoded_pixels = 0;
    double start = emscripten_get_now();
    for (int i = 0; i < count; bytes += sizes[i++]) {
#ifdef NO_DECODE
        (void)bytes;
#else
        int w, h, n;
        unsigned char* px = stbi_load_from_memory(bytes, sizes[i], &w, &h, &n, 4);
        if (!px) return -1;
        decoded_pixels += (double)w * h;
        stbi_image_free(px);
#endif
    }
    return emscripten_get_now() - start;
}
"""

PAGE = """<!doctype html><meta charset="utf-8"><script src="decoder.js"></script><script>
window.bench = async (urls, runs) => {
  await new Promise((ok) => { if (Module.calledRun) ok(); else Module.onRuntimeInitialized = ok; });
  const median = (v) => { v = v.slice().sort((a, b) => a - b); return v[Math.floor(v.length / 2)]; };
  const out = {};
  for (const [name, url, files] of urls) {
    const data = new Uint8Array(await (await fetch(url)).arrayBuffer());
    const pngs = files.map(([, at, size]) => data.subarray(at, at + size));
    const total = pngs.reduce((n, p) => n + p.length, 0);
    const bytes = Module._malloc(total), sizes = Module._malloc(4 * pngs.length);
    let at = 0;
    pngs.forEach((p, i) => { Module.HEAPU8.set(p, bytes + at); at += p.length;
                             Module.HEAP32[(sizes >> 2) + i] = p.length; });
    const stb = [], bitmap = [], pixels = [], parallel = [];
    let stbPixels = 0, bitmapPixels = 0;
    const canvas = new OffscreenCanvas(1, 1), g = canvas.getContext('2d', {willReadFrequently: true});
    const options = {premultiplyAlpha: 'none', colorSpaceConversion: 'none'};
    for (let r = 0; r < runs; ++r) {
      stb.push(Module._decode_all(bytes, sizes, pngs.length));
      stbPixels = Module._pixels_decoded();
      let t = performance.now();
      for (const p of pngs) (await createImageBitmap(new Blob([p]), options)).close();
      bitmap.push(performance.now() - t);
      t = performance.now();
      for (const p of pngs) {
        const b = await createImageBitmap(new Blob([p]), options);
        canvas.width = b.width; canvas.height = b.height;
        g.clearRect(0, 0, b.width, b.height);
        g.drawImage(b, 0, 0);
        bitmapPixels += g.getImageData(0, 0, b.width, b.height).data.length / 4 / runs;
        b.close();
      }
      pixels.push(performance.now() - t);
      t = performance.now();
      (await Promise.all(pngs.map((p) => createImageBitmap(new Blob([p]), options)))).forEach((b) => b.close());
      parallel.push(performance.now() - t);
    }
    Module._free(bytes); Module._free(sizes);
    out[name] = {files: pngs.length, bytes: total, stbPixels, bitmapPixels, stb: median(stb), bitmap: median(bitmap),
                 pixels: median(pixels), parallel: median(parallel)};
  }
  return out;
};
</script>"""


def build_decoder(stb, out, no_decode=False):
    src = os.path.join(out, "decoder.c")
    with open(src, "w") as f:
        f.write(DECODER)
    js = os.path.join(out, "decoder.js")
    flags = ["-O3", "-sENVIRONMENT=web", "-sALLOW_MEMORY_GROWTH=1", "-sINITIAL_MEMORY=64MB",
             "-sEXPORTED_FUNCTIONS=['_decode_all','_pixels_decoded','_malloc','_free']",
             "-sEXPORTED_RUNTIME_METHODS=['HEAPU8','HEAP32']"]
    if no_decode:
        flags.append("-DNO_DECODE")
    env = {**os.environ, "EMSDK_PYTHON": "/usr/bin/python3",
           "NODE_PATH": "/usr/share/nodejs" + (":" + os.environ["NODE_PATH"] if "NODE_PATH" in os.environ else "")}
    subprocess.run(["emcc", *flags, "-isystem", stb, src, "-o", js], check=True, env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return os.path.getsize(os.path.join(out, "decoder.wasm"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--site", default=os.path.join(here, "..", "build-web", "site"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--packs", default="core,levels,core2x,levels2x")
    parser.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    args = parser.parse_args()
    site = os.path.abspath(args.site)
    stb = os.path.join(site, "deps", "src", "libstb", "tree")
    scripts = [f for f in os.listdir(site) if re.fullmatch(r"index-[0-9a-f]{12}\.js", f)]
    if not scripts or not os.path.isdir(stb):
        print(f"web decode: no built site with its stb sources in {site} (run scripts/web)")
        return 1
    text = open(os.path.join(site, scripts[0]), encoding="utf-8").read()
    # the package list site.py wrote into the page's script (minified or not)
    at = re.search(r"""perchPacks['"]\]\s*=\s*""", text)
    packs = json.JSONDecoder().raw_decode(text, at.end())[0]
    wanted = args.packs.split(",")

    work = tempfile.mkdtemp(prefix="perch-decode-")
    try:
        bare = build_decoder(stb, work, no_decode=True)
        full = build_decoder(stb, work)
        with open(os.path.join(work, "index.html"), "w") as f:
            f.write(PAGE)
        for p in packs:
            if p["name"] in wanted:
                shutil.copyfile(os.path.join(site, p["url"]), os.path.join(work, p["url"]))
        server = serve(work)
        profile = tempfile.mkdtemp(prefix="perch-decode-profile-")
        page = Page(args.chromium, profile)
        try:
            page.open(f"http://127.0.0.1:{server.server_address[1]}/index.html")
            page.wait_for("the page", lambda: page.eval("typeof window.bench === 'function'"), 60)
            urls = [[p["name"], p["url"], [f for f in p["files"] if f[0].endswith(".png")]]
                    for p in packs if p["name"] in wanted]
            got = page.eval(f"bench({json.dumps(urls)}, {args.runs})")
        finally:
            page.close()
            server.shutdown()
            shutil.rmtree(profile, ignore_errors=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print(f"{site}: medians of {args.runs} runs, ms to decode every PNG of a package\n")
    print("| package | files | bytes | pixels | stb (wasm) | bitmap | bitmap + pixels "
          "| bitmap, all at once |")
    print("| --- | --- | --- | --- | --- | --- | --- | --- |")
    for name in wanted:
        if name in got:
            r = got[name]
            if round(r["stbPixels"]) != round(r["bitmapPixels"]):
                print(f"web decode: {name}: stb decoded {r['stbPixels']} pixels, the browser "
                      f"{r['bitmapPixels']}")
                return 1
            print(f"| {name} | {r['files']} | {r['bytes']} | {round(r['stbPixels'])} | {r['stb']:.1f} "
                  f"| {r['bitmap']:.1f} | {r['pixels']:.1f} | {r['parallel']:.1f} |")
    print(f"\nstb_image's PNG decoding in a wasm: {full - bare} bytes ({bare} without it, {full} with)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
