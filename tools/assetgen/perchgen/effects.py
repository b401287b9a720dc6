"""Debris chips and the particle effects (plist + texture)."""
import math

import cairo

from .registry import image_maker, maker
from .common import Rng, fill_stroke, hexc, set_c, soft_highlight

CHIPS = {
    "p1.png": (hexc("#C98A4B"), hexc("#5E3617"), "splinter"),
    "p2.png": (hexc("#C8F1FF", 0.92), hexc("#2F8DB8"), "shard"),
    "p3.png": (hexc("#A3A8AE"), hexc("#41464D"), "chip"),
}


@image_maker(*CHIPS)
def chip(ctx, w, h, name):
    fill, outline, kind = CHIPS[name]
    if kind == "splinter":
        pts = [(0.1, 0.65), (0.55, 0.12), (0.92, 0.3), (0.45, 0.9)]
    elif kind == "shard":
        pts = [(0.5, 0.05), (0.92, 0.55), (0.55, 0.95), (0.12, 0.6)]
    else:
        pts = [(0.25, 0.12), (0.78, 0.1), (0.94, 0.55), (0.6, 0.92), (0.1, 0.7)]
    ctx.move_to(pts[0][0] * w, pts[0][1] * h)
    for p in pts[1:]:
        ctx.line_to(p[0] * w, p[1] * h)
    ctx.close_path()
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    fill_stroke(ctx, fill, outline, max(1.2, w * 0.09))
    soft_highlight(ctx, w * 0.2, h * 0.15, w * 0.4, h * 0.35, 0.6)


@image_maker("sun_ray.png")
def ray_texture(ctx, w, h, name):
    cx, cy = w / 2, h / 2
    g = cairo.RadialGradient(cx, cy, 0, cx, cy, w / 2)
    g.add_color_stop_rgba(0, 1, 1, 1, 1)
    g.add_color_stop_rgba(0.35, 1, 1, 1, 0.45)
    g.add_color_stop_rgba(1, 1, 1, 1, 0)
    ctx.set_source(g)
    ctx.paint()
    # four soft spikes make each particle read as a ray of light
    for a in (0, math.pi / 2):
        ctx.save()
        ctx.translate(cx, cy)
        ctx.rotate(a)
        ctx.scale(w / 2, w * 0.06)
        g2 = cairo.RadialGradient(0, 0, 0, 0, 0, 1)
        g2.add_color_stop_rgba(0, 1, 1, 1, 0.9)
        g2.add_color_stop_rgba(1, 1, 1, 1, 0)
        ctx.set_source(g2)
        ctx.arc(0, 0, 1, 0, 2 * math.pi)
        ctx.fill()
        ctx.restore()


@image_maker("feather.png")
def feather_texture(ctx, w, h, name):
    ctx.translate(w / 2, h / 2)
    ctx.rotate(-0.6)
    L = h * 0.46
    ctx.move_to(0, -L)
    ctx.curve_to(w * 0.3, -L * 0.4, w * 0.22, L * 0.5, 0, L * 0.8)
    ctx.curve_to(-w * 0.22, L * 0.5, -w * 0.3, -L * 0.4, 0, -L)
    ctx.close_path()
    fill_stroke(ctx, hexc("#FFF6C8"), hexc("#B87A00"), 2.0)
    ctx.move_to(0, -L * 0.7)
    ctx.line_to(0, L)
    set_c(ctx, hexc("#C89200"))
    ctx.set_line_width(1.2)
    ctx.stroke()
    for k in range(3):
        y = -L * 0.3 + k * L * 0.3
        for side in (-1, 1):
            ctx.move_to(0, y)
            ctx.line_to(side * w * 0.16, y - L * 0.16)
    set_c(ctx, hexc("#F2C634"))
    ctx.set_line_width(1.0)
    ctx.stroke()


@image_maker("dust_puff.png")
def dust_texture(ctx, w, h, name):
    rng = Rng(41)
    for _ in range(5):
        x, y = rng.uniform(0.35, 0.65) * w, rng.uniform(0.35, 0.65) * h
        r = rng.uniform(0.22, 0.32) * w
        g = cairo.RadialGradient(x, y, 0, x, y, r)
        g.add_color_stop_rgba(0, 1, 1, 1, 0.9)
        g.add_color_stop_rgba(0.6, 1, 1, 1, 0.5)
        g.add_color_stop_rgba(1, 1, 1, 1, 0)
        ctx.set_source(g)
        ctx.arc(x, y, r, 0, 2 * math.pi)
        ctx.fill()


GL_ONE, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA = 1, 770, 771

# Emitters emit maxParticles / particleLifespan per second, so a short burst
# needs a large maxParticles: 120 feathers over 1.4 s for 0.2 s is about 17.

BASE = {
    "maxParticles": 20, "duration": -1.0, "particleLifespan": 1.0, "particleLifespanVariance": 0.0,
    "angle": 90.0, "angleVariance": 0.0,
    "startColorRed": 1.0, "startColorGreen": 1.0, "startColorBlue": 1.0, "startColorAlpha": 1.0,
    "startColorVarianceRed": 0.0, "startColorVarianceGreen": 0.0, "startColorVarianceBlue": 0.0,
    "startColorVarianceAlpha": 0.0,
    "finishColorRed": 1.0, "finishColorGreen": 1.0, "finishColorBlue": 1.0, "finishColorAlpha": 0.0,
    "finishColorVarianceRed": 0.0, "finishColorVarianceGreen": 0.0, "finishColorVarianceBlue": 0.0,
    "finishColorVarianceAlpha": 0.0,
    "startParticleSize": 20.0, "startParticleSizeVariance": 0.0,
    "finishParticleSize": -1.0, "finishParticleSizeVariance": 0.0,
    "sourcePositionx": 0.0, "sourcePositiony": 0.0,
    "sourcePositionVariancex": 0.0, "sourcePositionVariancey": 0.0,
    "rotationStart": 0.0, "rotationStartVariance": 0.0, "rotationEnd": 0.0, "rotationEndVariance": 0.0,
    "blendFuncSource": GL_SRC_ALPHA, "blendFuncDestination": GL_ONE_MINUS_SRC_ALPHA,
    "emitterType": 0,
    "gravityx": 0.0, "gravityy": 0.0, "speed": 0.0, "speedVariance": 0.0,
    "radialAcceleration": 0.0, "radialAccelVariance": 0.0,
    "tangentialAcceleration": 0.0, "tangentialAccelVariance": 0.0,
    "maxRadius": 0.0, "maxRadiusVariance": 0.0, "minRadius": 0.0, "minRadiusVariance": 0.0,
    "rotatePerSecond": 0.0, "rotatePerSecondVariance": 0.0,
}

EFFECTS = {
    # rays that swell out of the sun's disc, turn slowly and fade
    "sun.plist": dict(
        textureFileName="sun_ray.png", maxParticles=26, duration=-1.0,
        particleLifespan=3.0, particleLifespanVariance=0.8, angle=0.0, angleVariance=180.0,
        startColorRed=1.0, startColorGreen=0.93, startColorBlue=0.55, startColorAlpha=0.55,
        startColorVarianceAlpha=0.15,
        finishColorRed=1.0, finishColorGreen=0.8, finishColorBlue=0.3, finishColorAlpha=0.0,
        startParticleSize=60.0, startParticleSizeVariance=16.0, finishParticleSize=120.0,
        finishParticleSizeVariance=20.0,
        rotationStart=0.0, rotationStartVariance=45.0, rotationEnd=40.0, rotationEndVariance=20.0,
        blendFuncSource=GL_SRC_ALPHA, blendFuncDestination=GL_ONE,
        emitterType=1, maxRadius=70.0, maxRadiusVariance=10.0, minRadius=20.0,
        rotatePerSecond=8.0, rotatePerSecondVariance=3.0),
    # a puff of the chick's feathers
    "Feather.plist": dict(
        textureFileName="feather.png", maxParticles=120, duration=0.2,
        particleLifespan=1.4, particleLifespanVariance=0.4, angle=90.0, angleVariance=80.0,
        startColorAlpha=1.0, finishColorAlpha=0.0,
        startParticleSize=26.0, startParticleSizeVariance=8.0, finishParticleSize=18.0,
        sourcePositionVariancex=12.0, sourcePositionVariancey=12.0,
        rotationStart=0.0, rotationStartVariance=180.0, rotationEnd=360.0, rotationEndVariance=180.0,
        emitterType=0, gravityx=0.0, gravityy=-160.0, speed=150.0, speedVariance=60.0,
        tangentialAcceleration=0.0, tangentialAccelVariance=60.0),
    # the bomb's blast of dust
    "dust.plist": dict(
        textureFileName="dust_puff.png", maxParticles=200, duration=0.2,
        particleLifespan=1.0, particleLifespanVariance=0.3, angle=90.0, angleVariance=180.0,
        startColorRed=0.6, startColorGreen=0.53, startColorBlue=0.46, startColorAlpha=1.0,
        startColorVarianceRed=0.06, startColorVarianceGreen=0.06, startColorVarianceBlue=0.06,
        finishColorRed=0.82, finishColorGreen=0.78, finishColorBlue=0.72, finishColorAlpha=0.0,
        startParticleSize=60.0, startParticleSizeVariance=20.0, finishParticleSize=150.0,
        finishParticleSizeVariance=30.0,
        sourcePositionVariancex=24.0, sourcePositionVariancey=24.0,
        rotationStart=0.0, rotationStartVariance=180.0, rotationEnd=90.0, rotationEndVariance=90.0,
        emitterType=0, gravityx=0.0, gravityy=40.0, speed=300.0, speedVariance=100.0,
        radialAcceleration=-260.0, radialAccelVariance=40.0),
}


def _value(v):
    if isinstance(v, str):
        return f"<string>{v}</string>"
    if isinstance(v, int) and not isinstance(v, bool):
        return f"<integer>{v}</integer>"
    return f"<real>{v:g}</real>" if v != int(v) else f"<real>{int(v)}</real>"


@maker(*EFFECTS)
def particle(manifest, out_dir, name):
    cfg = dict(BASE)
    cfg.update(EFFECTS[name])
    tex = cfg["textureFileName"]
    manifest.size(tex)  # the texture must be a manifest row of its own
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
             '<plist version="1.0">', "<dict>"]
    for k in sorted(cfg):
        lines.append(f"\t<key>{k}</key>")
        lines.append(f"\t{_value(cfg[k])}")
    lines += ["</dict>", "</plist>", ""]
    with open(f"{out_dir}/{name}", "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines))
