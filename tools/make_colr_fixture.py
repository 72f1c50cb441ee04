#!/usr/bin/env python3
"""Writes tarn-text/tests/fixtures/colr_v1.ttf, the colour-glyph test font.

A developer tool (needs python3-fonttools); the font it writes is committed,
so the build never runs it. 1000 units per em: at 10 px every 100 units are
one pixel, and the shapes lie on whole pixels so that coverage is 0 or 1.

Glyphs: the outline shapes "square" (0..1000 both ways), "left" (x < 500),
"top" (y >= 500); the COLR v1 glyphs "solid", "linear", "linear_p2" (p1 off
the axis: the colour lines run along p0→p2), "radial", "sweep", "nested" (a
layer list holding another colour glyph), "inner" (the glyph "nested"
holds), "composite" (source-in), "translate", "rotate", "scale", "skew_x",
"skew_y", "noclip" (no clip box), "cycle_a" and "cycle_b" (each paints the
other), "deep" (a chain of colour glyphs past the nesting cap), "layers"
(composites nested past the layer cap), "busy" (255 layers over the whole
glyph: past the pixel budget at 400 px); the COLR v0 glyph "v0".
"""

import os

from fontTools.colorLib.builder import buildCOLR
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables.otTables import CompositeMode, ExtendMode, PaintFormat

RED, BLUE, GREEN = 0, 1, 2
DEEP_CHAIN = 70
LAYER_NESTING = 12


def rect(x0, y0, x1, y1):
    pen = TTGlyphPen(None)
    pen.moveTo((x0, y0))
    pen.lineTo((x0, y1))
    pen.lineTo((x1, y1))
    pen.lineTo((x1, y0))
    pen.closePath()
    return pen.glyph()


def empty():
    return TTGlyphPen(None).glyph()


def solid(index, alpha=1.0):
    return {"Format": PaintFormat.PaintSolid, "PaletteIndex": index, "Alpha": alpha}


def glyph(name, paint):
    return {"Format": PaintFormat.PaintGlyph, "Glyph": name, "Paint": paint}


def colr_glyph(name):
    return {"Format": PaintFormat.PaintColrGlyph, "Glyph": name}


def red_to_blue():
    return {
        "Extend": ExtendMode.PAD,
        "ColorStop": [
            {"StopOffset": 0.0, "PaletteIndex": RED, "Alpha": 1.0},
            {"StopOffset": 1.0, "PaletteIndex": BLUE, "Alpha": 1.0},
        ],
    }


def composite_chain(depth):
    if depth == 0:
        return glyph("square", solid(RED))
    return {
        "Format": PaintFormat.PaintComposite,
        "SourcePaint": composite_chain(depth - 1),
        "CompositeMode": CompositeMode.SRC_OVER,
        "BackdropPaint": glyph("left", solid(BLUE)),
    }


def color_glyphs():
    glyphs = {
        "solid": glyph("square", solid(RED)),
        "linear": glyph(
            "square",
            {
                "Format": PaintFormat.PaintLinearGradient,
                "ColorLine": red_to_blue(),
                "x0": 0, "y0": 0, "x1": 1000, "y1": 0, "x2": 0, "y2": 1000,
            },
        ),
        "linear_p2": glyph(
            "square",
            {
                "Format": PaintFormat.PaintLinearGradient,
                "ColorLine": red_to_blue(),
                "x0": 0, "y0": 0, "x1": 1000, "y1": 1000, "x2": 0, "y2": 1000,
            },
        ),
        "radial": glyph(
            "square",
            {
                "Format": PaintFormat.PaintRadialGradient,
                "ColorLine": red_to_blue(),
                "x0": 500, "y0": 500, "r0": 0, "x1": 500, "y1": 500, "r1": 500,
            },
        ),
        "sweep": glyph(
            "square",
            {
                "Format": PaintFormat.PaintSweepGradient,
                "ColorLine": red_to_blue(),
                "centerX": 500, "centerY": 500, "startAngle": 0.0, "endAngle": 90.0,
            },
        ),
        "nested": (PaintFormat.PaintColrLayers,
                   [glyph("square", solid(RED)), colr_glyph("inner")]),
        "inner": (PaintFormat.PaintColrLayers, [glyph("left", solid(BLUE, 0.5))]),
        "composite": {
            "Format": PaintFormat.PaintComposite,
            "SourcePaint": glyph("left", solid(BLUE)),
            "CompositeMode": CompositeMode.SRC_IN,
            "BackdropPaint": glyph("top", solid(GREEN)),
        },
        "translate": {
            "Format": PaintFormat.PaintTranslate,
            "Paint": glyph("left", solid(GREEN)),
            "dx": 500, "dy": 0,
        },
        "rotate": {
            "Format": PaintFormat.PaintRotateAroundCenter,
            "Paint": glyph("left", solid(GREEN)),
            "angle": 90.0, "centerX": 500, "centerY": 500,
        },
        "scale": {
            "Format": PaintFormat.PaintScale,
            "Paint": glyph("square", solid(GREEN)),
            "scaleX": 0.5, "scaleY": 0.5,
        },
        "skew_x": {
            "Format": PaintFormat.PaintSkew,
            "Paint": glyph("left", solid(GREEN)),
            "xSkewAngle": 45.0, "ySkewAngle": 0.0,
        },
        "skew_y": {
            "Format": PaintFormat.PaintSkew,
            "Paint": glyph("left", solid(GREEN)),
            "xSkewAngle": 0.0, "ySkewAngle": 45.0,
        },
        "noclip": glyph("square", solid(RED)),
        "cycle_a": colr_glyph("cycle_b"),
        "cycle_b": colr_glyph("cycle_a"),
        "deep_0": glyph("square", solid(GREEN)),
        "layers": composite_chain(LAYER_NESTING),
        "v0": [("square", RED), ("left", GREEN)],
        "busy": (PaintFormat.PaintColrLayers, [glyph("square", solid(RED))] * 255),
    }
    for i in range(1, DEEP_CHAIN + 1):
        glyphs[f"deep_{i}"] = colr_glyph(f"deep_{i - 1}")
    glyphs["deep"] = colr_glyph(f"deep_{DEEP_CHAIN}")
    return glyphs


def main():
    colors = color_glyphs()
    order = [".notdef", "square", "left", "top"] + list(colors)
    outlines = {name: empty() for name in order}
    outlines["square"] = rect(0, 0, 1000, 1000)
    outlines["left"] = rect(0, 0, 500, 1000)
    outlines["top"] = rect(0, 500, 1000, 1000)

    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({0x41 + i: name for i, name in enumerate(order[1:])})
    fb.setupGlyf(outlines)
    fb.setupHorizontalMetrics({name: (1000, 0) for name in order})
    fb.setupHorizontalHeader(ascent=1000, descent=-250)
    fb.setupNameTable({"familyName": "Colr Fixture", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=1000, sTypoDescender=-250, usWinAscent=1000, usWinDescent=250)
    fb.setupPost()
    fb.setupCPAL([[(1.0, 0.0, 0.0, 1.0), (0.0, 0.0, 1.0, 1.0), (0.0, 1.0, 0.0, 1.0)]])
    clip = (0, 0, 1000, 1000)
    fb.font["COLR"] = buildCOLR(
        colors,
        glyphMap=fb.font.getReverseGlyphMap(),
        clipBoxes={name: clip for name in colors if name != "noclip"},
    )
    out = os.path.join(os.path.dirname(__file__), "..", "tarn-text", "tests", "fixtures",
                       "colr_v1.ttf")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    # Fixed time stamps, so that running the script again writes the same bytes.
    fb.font.recalcTimestamp = False
    fb.font["head"].created = fb.font["head"].modified = 0
    fb.save(out)


if __name__ == "__main__":
    main()
