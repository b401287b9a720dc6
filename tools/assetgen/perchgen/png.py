"""PNG files of cairo surfaces that decode fast.

The pixels are those that cairo's own write_to_png stores: an image whose
every pixel is opaque becomes 8-bit RGB, any other 8-bit RGBA with its colours
un-premultiplied exactly as cairo does it. Only the filtering differs: every
row is stored unfiltered (filter "none"). libpng's adaptive filters pick Paeth
for most rows of our gradients and flat art, which takes about twice as long
to decode, and for this art the unfiltered rows even compress smaller; Sub and
Up rows were tried and are both slower to decode and bigger.
"""
import re
import struct
import sys
import zlib

import cairo

# byte offsets of blue, green, red and alpha in a native-endian ARGB32 pixel
_B, _G, _R, _A = (0, 1, 2, 3) if sys.byteorder == "little" else (3, 2, 1, 0)
# _UNPREMULTIPLY[a][c]: cairo's rounding, (c * 255 + a / 2) / a, kept to a byte
_UNPREMULTIPLY = [b""] + [bytes((c * 255 + a // 2) // a & 0xFF for c in range(256)) for a in range(1, 256)]
_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def _straight_pixels(argb, n):
    """Premultiplied ARGB32 pixels (n of them, rows without padding) as the
    bytes of PNG rows and their colour type: RGB (2) or RGBA (6)."""
    alpha = argb[_A::4]
    if alpha.count(255) == n:
        rgb = bytearray(3 * n)
        rgb[0::3], rgb[1::3], rgb[2::3] = argb[_R::4], argb[_G::4], argb[_B::4]
        return rgb, 2
    rgba = bytearray(4 * n)
    rgba[0::4], rgba[1::4], rgba[2::4], rgba[3::4] = argb[_R::4], argb[_G::4], argb[_B::4], alpha
    # opaque pixels are right as they stand; clear runs are all zeros ...
    for run in re.finditer(rb"\x00+", alpha):
        start, end = run.span()
        rgba[4 * start:4 * end] = bytes(4 * (end - start))
    # ... and only the partly transparent ones need a division
    for run in re.finditer(rb"[\x01-\xfe]+", alpha):
        for i in range(*run.span()):
            table = _UNPREMULTIPLY[alpha[i]]
            o = 4 * i
            rgba[o], rgba[o + 1], rgba[o + 2] = table[rgba[o]], table[rgba[o + 1]], table[rgba[o + 2]]
    return rgba, 6


def _chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def encode(s):
    """The PNG file of an ARGB32 cairo image surface, as bytes."""
    if s.get_format() != cairo.FORMAT_ARGB32 or s.get_width() < 1 or s.get_height() < 1:
        raise ValueError(f"not a PNG-able surface: {s.get_format()} {s.get_width()}x{s.get_height()}")
    s.flush()
    w, h, stride = s.get_width(), s.get_height(), s.get_stride()
    data = bytes(s.get_data())
    row = 4 * w
    if stride != row:
        data = b"".join(data[y * stride:y * stride + row] for y in range(h))
    pixels, colour_type = _straight_pixels(data, w * h)
    row = len(pixels) // h
    # each row: its filter type (0, none), then its bytes
    raw = b"".join(b"\x00" + pixels[y * row:(y + 1) * row] for y in range(h))
    z = zlib.compressobj(9, zlib.DEFLATED, 15, 9)
    idat = z.compress(raw) + z.flush()
    header = struct.pack(">IIBBBBB", w, h, 8, colour_type, 0, 0, 0)
    return _SIGNATURE + _chunk(b"IHDR", header) + _chunk(b"IDAT", idat) + _chunk(b"IEND", b"")
