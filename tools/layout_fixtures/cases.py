"""The layout cases the fixture generator renders: name -> viewport, root."""


def n(style="", *children):
    node = {"style": style}
    if children:
        node["children"] = list(children)
    return node


def leaf(w, h, extra=""):
    return n("width:%spx;height:%spx;%s" % (w, h, extra))


def lines(width, style=""):
    """A text whose line boxes have no height, `width` wide (see generate.py)."""
    return {"style": style, "lines": width}


def case(root, viewport=(800, 600)):
    return {"viewport": list(viewport), "root": root}


ROOT = "width:500px;height:300px;position:relative;"

CASES = {
    # Flex: direction, grow, shrink, basis.
    "flex_row_grow": case(n(ROOT, leaf(100, 20, "flex-grow:1"), leaf(100, 30, "flex-grow:3"))),
    "flex_row_shrink_weighted": case(n(
        ROOT, leaf(300, 20, "flex-shrink:1"), leaf(300, 20, "flex-shrink:2"), leaf(100, 20, "flex-shrink:0"))),
    "flex_row_shrink_min_content": case(n(
        ROOT, n("width:400px;height:20px", leaf(250, 10, "flex-shrink:0")), leaf(300, 20))),
    "flex_basis_points_and_percent": case(n(
        ROOT, n("flex-basis:100px;flex-grow:1;height:10px"), n("flex-basis:20%;height:10px"),
        n("flex-basis:0;flex-grow:2;height:10px"))),
    "flex_basis_content": case(n(
        ROOT, n("height:40px", leaf(120, 10)), n("flex-grow:1", leaf(30, 10)))),
    "flex_column_grow_and_stretch": case(n(
        ROOT + "flex-direction:column;padding:10px",
        leaf(50, 50, "flex-grow:1"), n("height:30px"), n("flex-grow:2;min-height:0"))),
    "flex_column_auto_height": case(n(
        ROOT, n("flex-direction:column;width:200px;padding:5px 7px;border-width:2px 3px",
                leaf(40, 20), leaf(60, 25), n("height:10px;margin:4px")))),
    "flex_row_reverse": case(n(
        ROOT + "flex-direction:row-reverse;padding-left:20px", leaf(50, 20), leaf(80, 30, "margin-right:10px"))),
    "flex_column_reverse": case(n(
        ROOT + "flex-direction:column-reverse", leaf(50, 20), leaf(80, 30, "margin-top:5px"))),
    "flex_rtl_row": case(n(
        ROOT + "direction:rtl;column-gap:10px", leaf(50, 20), leaf(80, 30), leaf(20, 20))),
    "flex_rtl_column_align_start": case(n(
        ROOT + "direction:rtl;flex-direction:column;align-items:flex-start", leaf(50, 20), leaf(80, 30))),
    # Gaps, wrapping, align-content.
    "flex_wrap_gaps": case(n(
        ROOT + "flex-wrap:wrap;gap:10px 20px", *[leaf(110, 30 + 10 * (i % 3)) for i in range(7)])),
    "flex_wrap_reverse": case(n(
        ROOT + "flex-wrap:wrap-reverse;align-content:flex-start", *[leaf(200, 40) for i in range(5)])),
    "flex_wrap_align_content_stretch": case(n(
        ROOT + "flex-wrap:wrap", leaf(300, 40), n("width:300px"), leaf(300, 20))),
    "flex_wrap_align_content": case(n(
        "width:1100px;height:300px",
        *[n("flex-wrap:wrap;width:120px;height:300px;align-content:%s" % a, leaf(70, 40), leaf(70, 40),
            leaf(70, 40))
          for a in ["center", "flex-end", "space-between", "space-around", "space-evenly", "end", "start"]]),
        viewport=(1100, 600)),
    "flex_percent_gap": case(n(ROOT + "gap:10%", leaf(100, 10), leaf(100, 10), leaf(100, 10))),
    # Justify and align.
    "flex_justify_content": case(n(
        "width:400px;height:560px;flex-direction:column",
        *[n("height:70px;justify-content:%s" % j, leaf(60, 20), leaf(50, 30), leaf(40, 10))
          for j in ["flex-start", "flex-end", "center", "space-between", "space-around", "space-evenly",
                    "end", "start"]])),
    "flex_justify_overflow_safe": case(n(
        "width:400px;height:200px;flex-direction:column",
        n("width:100px;height:50px;justify-content:center", leaf(150, 20, "flex-shrink:0")),
        n("width:100px;height:50px;justify-content:safe center", leaf(150, 20, "flex-shrink:0")),
        n("width:100px;height:50px;align-items:safe center", leaf(50, 80)),
        n("width:100px;height:50px;align-items:center", leaf(50, 80)))),
    "flex_align_items": case(n(
        "width:400px;height:560px;flex-direction:column",
        *[n("height:70px;align-items:%s" % a, leaf(60, 20), n("width:50px"), leaf(40, 10, "margin-top:5px"))
          for a in ["flex-start", "flex-end", "center", "stretch", "baseline", "start", "end"]])),
    "flex_align_self_and_max": case(n(
        ROOT + "align-items:center", n("width:50px;align-self:stretch;max-height:100px"),
        leaf(50, 20, "align-self:flex-end"), n("width:50px;align-self:flex-start;min-height:40px"))),
    "flex_baseline_nested": case(n(
        ROOT + "align-items:baseline",
        n("flex-direction:column;padding-top:10px", leaf(40, 20), leaf(40, 30)),
        leaf(30, 50), n("margin-top:15px", leaf(20, 10)))),
    # Margins.
    "flex_auto_margins_main": case(n(
        ROOT, leaf(50, 20, "margin-left:auto"), leaf(50, 20, "margin:0 auto"), leaf(50, 20))),
    "flex_auto_margins_cross": case(n(
        ROOT, leaf(50, 20, "margin:auto"), leaf(50, 20, "margin-top:auto"), leaf(50, 20, "margin-bottom:auto"))),
    "flex_margins_and_percent_sizes": case(n(
        ROOT + "padding:10px", n("width:50%;height:20%;margin:5px 10%"), n("flex-grow:1;margin-left:3%;height:30px"))),
    # Min and max.
    "flex_min_max_violations": case(n(
        ROOT, leaf(100, 20, "flex-grow:1;max-width:150px"), leaf(100, 20, "flex-grow:1"),
        n("flex-basis:0;flex-grow:1;min-width:250px;height:20px"))),
    "flex_shrink_to_min": case(n(
        "width:200px;height:100px", leaf(150, 20, "min-width:120px"), leaf(150, 20), leaf(150, 20, "min-width:0"))),
    "flex_max_content_width": case(n(
        ROOT + "flex-direction:column;align-items:flex-start",
        n("max-width:max-content;height:30px;padding:5px", leaf(60, 10), leaf(70, 10)),
        n("width:max-content", leaf(30, 10), leaf(30, 10)))),
    "flex_box_sizing_content_box": case(n(
        ROOT, n("box-sizing:content-box;width:100px;height:50px;padding:10px;border-width:5px"),
        n("box-sizing:content-box;flex-basis:60px;padding:0 20px;height:20px"))),
    "flex_aspect_ratio": case(n(
        ROOT + "align-items:flex-start", n("width:120px;aspect-ratio:2"), n("height:90px;aspect-ratio:1/2"),
        n("flex-direction:column;width:100px", n("aspect-ratio:4")))),
    # Absolute placement.
    "absolute_insets": case(n(
        ROOT + "padding:10px;border-width:4px",
        leaf(50, 20, "position:absolute;left:10px;top:20px"),
        leaf(50, 20, "position:absolute;right:10px;bottom:5%"),
        n("position:absolute;left:20px;right:30px;top:40%;bottom:20px"),
        n("position:absolute;left:10%;top:0;width:20%;height:30px"))),
    "absolute_auto_margins": case(n(
        ROOT, leaf(100, 40, "position:absolute;left:0;right:0;top:0;bottom:0;margin:auto"),
        leaf(100, 40, "position:absolute;left:0;right:0;margin-left:auto;top:5px"))),
    "absolute_shrink_to_fit": case(n(
        ROOT, n("position:absolute;left:10px;top:10px;padding:3px", leaf(60, 20), leaf(40, 30)),
        n("position:absolute;right:0;top:100px;flex-direction:column", leaf(60, 20), leaf(40, 30)))),
    "absolute_static_position": case(n(
        ROOT + "padding:15px", leaf(100, 100), leaf(50, 20, "position:absolute"),
        leaf(50, 20, "position:absolute;top:50px"))),
    "absolute_pending_through_static": case(n(
        ROOT + "padding:5px",
        n("margin:20px;padding:10px;width:200px;height:100px",
          n("margin-left:30px;width:100px;height:50px",
            leaf(40, 20, "position:absolute;right:0;bottom:0"),
            leaf(40, 20, "position:absolute;left:5px;top:5px"))))),
    "absolute_in_relative_child": case(n(
        ROOT, n("position:relative;left:20px;top:10px;width:200px;height:100px;border-width:5px",
                leaf(30, 30, "position:absolute;right:10px;top:10px"),
                n("position:absolute;left:0;bottom:0;width:50%;height:50%",
                  leaf(10, 10, "position:absolute;right:0;bottom:0"))))),
    "absolute_rtl_overconstrained": case(n(
        ROOT + "direction:rtl", leaf(100, 20, "position:absolute;left:10px;right:10px"),
        leaf(100, 20, "position:absolute;top:30px"))),
    # Display none and relative offsets.
    "display_none_children": case(n(
        ROOT + "column-gap:10px", leaf(50, 20), n("display:none;width:100px", leaf(10, 10)), leaf(60, 20))),
    "relative_offsets": case(n(
        ROOT, leaf(50, 20, "position:relative;left:10px;top:-5px"),
        leaf(50, 20, "position:relative;right:10%;bottom:10px"))),
    # Block layout.
    "block_stacking_and_fill": case(n(
        "display:block;width:400px;padding:10px;border-width:1px",
        n("display:block;height:30px"), n("display:block;height:20px;margin:0 20px"), n("height:10px;width:50%"))),
    "block_auto_margins": case(n(
        "display:block;width:400px;height:200px",
        n("display:block;width:100px;height:20px;margin:0 auto"),
        n("display:block;width:100px;height:20px;margin-left:auto"),
        n("display:block;width:100px;height:20px;margin-right:auto"))),
    "block_sibling_margins_collapse": case(n(
        "display:block;width:300px;padding:1px",
        n("display:block;height:20px;margin:10px 0 20px"),
        n("display:block;height:20px;margin:15px 0 -5px"),
        n("display:block;height:20px;margin:-10px 0 0"))),
    "block_parent_child_margins_collapse": case(n(
        "display:block;width:300px;padding:1px",
        n("display:block;margin:10px 0",
          n("display:block;height:20px;margin:25px 0 15px"),
          n("display:block;height:10px;margin:5px 0 30px")),
        n("display:block;height:10px"))),
    "block_flow_root_contains_margins": case(n(
        "display:block;width:300px;padding:1px",
        n("display:flow-root;margin:10px 0",
          n("display:block;height:20px;margin:25px 0 15px")),
        n("display:block;height:10px"))),
    "block_empty_collapses_through": case(n(
        "display:block;width:300px;padding:1px",
        n("display:block;height:10px;margin-bottom:10px"),
        n("display:block;margin:20px 0 5px"),
        n("display:block;height:10px;margin-top:15px"))),
    "block_in_flex_and_flex_in_block": case(n(
        ROOT, n("display:block;flex-grow:1;padding:5px", n("display:block;height:20px"),
                n("height:30px", leaf(20, 10), leaf(30, 20, "flex-grow:1"))),
        n("display:block;width:100px", n("display:block;height:40px;margin:10px 0")))),
    "block_rtl_fixed_width": case(n(
        "display:block;width:300px;direction:rtl", n("display:block;width:100px;height:20px"),
        n("display:block;width:100px;height:20px;margin-right:30px"))),
    "block_absolute_static_position": case(n(
        "display:block;width:300px;position:relative;padding:10px",
        n("display:block;height:30px"), leaf(20, 20, "position:absolute"),
        n("display:block;height:30px;margin-top:10px"))),
}

G = "display:grid;"
CASES.update({
    "grid_fixed_and_fr": case(n(
        G + "width:400px;height:200px;grid-template-columns:100px 1fr 2fr;grid-template-rows:50px 1fr;gap:10px 20px",
        *[n() for _ in range(6)])),
    "grid_auto_tracks_content": case(n(
        G + "width:400px;grid-template-columns:auto auto 1fr",
        leaf(60, 20), leaf(30, 40), n(), leaf(90, 10), n("height:15px"), n())),
    "grid_explicit_placement_and_spans": case(n(
        G + "width:300px;height:300px;grid-template-columns:repeat(3, 1fr);grid-template-rows:repeat(3, 1fr)",
        n("grid-column:2 / 4;grid-row:1"), n("grid-row:2 / span 2"), n("grid-column:span 2"), n(), n())),
    "grid_auto_flow_column_and_implicit": case(n(
        G + "width:300px;height:200px;grid-template-rows:50px 50px;grid-auto-flow:column;grid-auto-columns:70px",
        *[n() for _ in range(5)])),
    "grid_auto_rows_and_dense": case(n(
        G + "width:300px;grid-template-columns:100px 100px 100px;grid-auto-rows:40px;grid-auto-flow:row dense",
        n("grid-column:span 2"), n("grid-column:span 2"), n(), n("grid-column:span 3"), n())),
    "grid_alignment": case(n(
        G + "width:400px;height:300px;grid-template-columns:100px 100px;grid-template-rows:80px 80px;"
        "justify-content:center;align-content:space-between;justify-items:center;align-items:end",
        leaf(50, 30), leaf(60, 20, "justify-self:start;align-self:stretch;height:auto"), leaf(40, 40, "margin:auto"),
        leaf(20, 20, "justify-self:end;align-self:center"))),
    "grid_minmax_and_percent": case(n(
        G + "width:500px;height:100px;grid-template-columns:minmax(100px, 1fr) 25% minmax(50px, 80px)",
        n(), n(), n())),
    "grid_padding_and_absolute": case(n(
        G + "width:300px;height:200px;padding:10px;border-width:5px;position:relative;grid-template-columns:1fr 1fr",
        n("height:30px"), n(), leaf(20, 20, "position:absolute;right:0;bottom:0"))),
    "grid_fr_with_content_minimum": case(n(
        G + "width:200px;grid-template-columns:1fr 1fr",
        leaf(150, 20), n())),
})

CASES.update({
    "flex_column_wrap": case(n(
        "width:400px;height:120px;flex-direction:column;flex-wrap:wrap;column-gap:10px",
        *[leaf(60 + 10 * (i % 2), 50) for i in range(5)])),
    "flex_nested_percentages": case(n(
        ROOT + "padding:5%", n("width:50%;height:50%;padding:10%", n("width:50%;height:25%")),
        n("flex-grow:1;flex-direction:column", n("height:40%"), n("flex-grow:1")))),
    "flex_min_max_percent": case(n(
        ROOT, n("flex-grow:1;max-width:20%;height:10px"), n("width:10px;min-width:30%;height:10px"),
        n("flex-grow:1;height:10px"))),
    "flex_shrink_with_padding": case(n(
        "width:200px;height:50px", n("width:150px;padding:0 40px;height:10px"),
        n("width:150px;padding:0 10px;height:10px"))),
    "flex_grow_fractional_factors": case(n(
        ROOT, leaf(10, 10, "flex-grow:0.2"), leaf(10, 10, "flex-grow:0.3"))),
    "flex_row_auto_height_stretch": case(n(
        "width:300px;align-items:stretch", leaf(50, 60), n("width:50px;padding:5px"),
        n("width:50px;max-height:30px"))),
    "flex_align_self_baseline_mixed": case(n(
        ROOT + "align-items:flex-start", leaf(30, 40, "align-self:baseline;margin-top:10px"),
        leaf(30, 20, "align-self:baseline"), n("align-self:baseline;padding-bottom:8px", leaf(20, 25)))),
    "grid_rtl_and_gaps_percent": case(n(
        G + "direction:rtl;width:400px;height:200px;grid-template-columns:100px 1fr;grid-template-rows:1fr 1fr;gap:5% 10%",
        n(), n(), n(), n())),
    "grid_negative_lines_and_implicit_before": case(n(
        G + "width:300px;height:200px;grid-template-columns:100px 100px;grid-template-rows:50px;grid-auto-columns:40px;grid-auto-rows:30px",
        n("grid-column:-1 / -2"), n("grid-column:1 / span 3"), n("grid-row:2"), n())),
    "grid_in_flex_and_flex_in_grid": case(n(
        ROOT, n(G + "flex-grow:1;grid-template-columns:1fr 2fr", leaf(20, 20),
                n("flex-direction:column", leaf(30, 10), leaf(40, 10))),
        leaf(100, 50))),
    "grid_fit_content_and_min_content": case(n(
        G + "width:400px;grid-template-columns:fit-content(80px) min-content max-content 1fr",
        n("column-gap:5px", leaf(50, 10), leaf(50, 10)), n("", leaf(30, 10)), n("", leaf(60, 10)), n())),
    "absolute_percent_and_min_max": case(n(
        ROOT, n("position:absolute;left:10%;right:10%;top:10%;height:20%;max-width:300px"),
        n("position:absolute;left:0;top:50%;width:5%;min-width:60px;height:10px"),
        n("position:absolute;bottom:0;right:0;left:0;top:0;max-width:100px;max-height:50px;margin:auto"))),
    "absolute_column_reverse_static": case(n(
        ROOT + "flex-direction:column-reverse;padding:10px", leaf(50, 20), leaf(30, 30, "position:absolute"))),
    "block_percent_padding_and_heights": case(n(
        "display:block;width:400px;height:300px",
        n("display:block;padding:5%;height:50%", n("display:block;height:50%")),
        n("display:block;width:25%;height:20px;margin-left:10%"))),
    "block_negative_margins": case(n(
        "display:block;width:300px;padding:1px",
        n("display:block;height:20px;margin-bottom:-30px"), n("display:block;height:20px;margin:10px -10px 0"))),
})

CASES.update({
    "flex_single_line_align_content": case(n(
        "width:400px;height:200px;flex-direction:column",
        n("height:100px;align-content:center", leaf(50, 20), n("width:50px")),
        n("height:100px;flex-wrap:wrap;align-content:center", leaf(50, 20), n("width:50px")))),
    "flex_space_distribution_with_gaps": case(n(
        "width:400px;height:100px;flex-direction:column",
        n("height:50px;column-gap:20px;justify-content:space-between", leaf(50, 20), leaf(50, 20), leaf(50, 20)),
        n("height:50px;column-gap:20px;justify-content:space-evenly", leaf(50, 20), leaf(50, 20)))),
    "flex_column_percent_basis_indefinite": case(n(
        "width:300px;align-items:flex-start",
        n("flex-direction:column;width:100px", n("flex-basis:50%;height:30px"), n("height:20px")))),
    "flex_column_max_height_overflow": case(n(
        ROOT + "align-items:flex-start",
        n("flex-direction:column;max-height:60px;width:100px", leaf(50, 40), leaf(50, 40)),
        n("flex-direction:column;max-height:60px;width:100px;overflow:hidden", leaf(50, 40, "flex-shrink:1"), leaf(50, 40)))),
    "flex_aspect_ratio_stretched": case(n(
        ROOT, n("aspect-ratio:2;width:50px"), n("flex-direction:column;width:120px", n("aspect-ratio:3")))),
    "flex_block_child_auto_margins_in_column": case(n(
        ROOT + "flex-direction:column", n("display:block;width:100px;height:20px;margin:0 auto"),
        n("display:block;height:20px;margin-left:auto;width:50%"))),
    "flex_wrap_with_grow_per_line": case(n(
        "width:300px;flex-wrap:wrap", *[leaf(100, 20, "flex-grow:%d" % (i % 3)) for i in range(7)])),
    "flex_nowrap_shrink_below_content_sum": case(n(
        "width:150px;height:40px", n("flex-shrink:1;height:20px", leaf(100, 10)), n("height:20px", leaf(100, 10)))),
})

CASES.update({
    "flex_min_auto_overflow_hidden": case(n(
        "width:100px;height:50px", n("overflow:hidden;height:20px", leaf(80, 10)), n("height:20px", leaf(80, 10)))),
    "flex_padding_percent_items": case(n(
        ROOT, n("padding:5% 10%;flex-grow:1", leaf(10, 10)), n("padding-left:20%;width:30%;height:20px"))),
    "flex_stretch_clamped": case(n(
        ROOT, n("width:40px;min-height:350px"), n("width:40px;max-height:80px;margin:10px 0"),
        n("width:40px;align-self:stretch;margin-top:auto;height:auto"))),
    "flex_nested_grow_chain": case(n(
        ROOT + "flex-direction:column",
        n("flex-grow:1;flex-direction:row", n("flex-grow:1;flex-direction:column", n("flex-grow:1"), leaf(10, 50)),
          leaf(100, 10)),
        leaf(10, 40))),
    "flex_reverse_wrap_rtl": case(n(
        ROOT + "direction:rtl;flex-direction:row-reverse;flex-wrap:wrap;gap:5px;justify-content:flex-end",
        *[leaf(140, 30 + i * 5) for i in range(5)])),
    "block_child_flex_container_auto_width": case(n(
        "display:block;width:300px;padding:10px",
        n("column-gap:10px", leaf(40, 20), leaf(40, 30)),
        n("flex-direction:column;margin:5px 20px", leaf(40, 20)))),
    "block_in_block_percent_width_and_max": case(n(
        "display:block;width:400px",
        n("display:block;width:50%;height:10px"), n("display:block;max-width:120px;height:10px;margin-left:auto"),
        n("display:block;min-width:500px;height:10px"))),
    "grid_item_margins_and_self_alignment": case(n(
        G + "width:300px;height:200px;grid-template-columns:150px 150px;grid-template-rows:100px 100px",
        n("margin:10px"), leaf(50, 50, "margin:10px 20px;justify-self:end;align-self:end"),
        leaf(40, 40, "justify-self:center;align-self:start"), n("margin-left:auto;width:30px"))),
    "grid_span_intrinsic_distribution": case(n(
        G + "width:400px;grid-template-columns:auto auto 1fr",
        leaf(200, 20, "grid-column:span 2"), leaf(50, 20), leaf(40, 20), n())),
})

CASES.update({
    "grid_named_lines_and_areas": case(n(
        G + "width:400px;height:300px;grid-template-columns:[left] 100px [mid] 1fr [right];"
        "grid-template-rows:[top] 60px 1fr 40px [bottom];"
        "grid-template-areas:'head head' 'side main' 'foot foot'",
        n("grid-area:main"), n("grid-area:head"), n("grid-column:mid / right;grid-row:bottom -1 / span 1"),
        n("grid-area:side"), n("grid-column:left / mid;grid-row:3"))),
})

CASES.update({
    "absolute_static_position_aligned": case(n(
        "width:400px;height:300px;flex-direction:column",
        n("height:100px;position:relative;justify-content:center;align-items:center;padding:10px",
          leaf(50, 20, "position:absolute"), leaf(30, 30, "position:absolute;align-self:flex-end")),
        n("height:100px;position:relative;flex-direction:row-reverse;justify-content:flex-start",
          leaf(50, 20, "position:absolute;margin-right:5px")),
        n("height:100px;position:relative;flex-direction:column;justify-content:flex-end;align-items:center",
          leaf(50, 20, "position:absolute;margin-bottom:10px")))),
})


def content_box(c):
    """The case with `box-sizing: content-box` on every node."""
    def convert(node):
        out = {"style": "box-sizing:content-box;" + node.get("style", "")}
        if "children" in node:
            out["children"] = [convert(k) for k in node["children"]]
        return out
    return {"viewport": c["viewport"], "root": convert(c["root"])}


# A flex container whose min-content width is its widest item and whose
# max-content width is the sum: an item with different intrinsic sizes.
def wrapping(a, b, extra=""):
    return n("flex-wrap:wrap;" + extra, leaf(a, 10), leaf(b, 10))


ABS = "position:absolute;left:0;top:0;"

# Grid Layout §11.5 step 4 and §12.7: items that cross flexible tracks.
GRID_FLEXIBLE_SPANS = {
    "grid_fr_span_sizes_indefinite_rows": case(n(
        G + "width:200px;grid-template-columns:100px 100px;grid-template-rows:1fr 2fr",
        leaf(50, 90, "grid-row:span 2"), leaf(50, 10))),
    "grid_fr_span_min_size_by_flex_factor": case(n(
        G + "width:100px;grid-template-columns:1fr 3fr",
        n("grid-column:span 2;width:200px;min-width:200px;height:10px"), n("height:5px"), n("height:5px"))),
    "grid_fr_span_skips_auto_tracks": case(n(
        G + "width:300px;grid-template-columns:auto 1fr",
        leaf(40, 10), leaf(20, 10), leaf(250, 10, "grid-column:span 2"))),
    "grid_fr_span_max_content_fraction": case(n(
        ROOT + "align-items:flex-start",
        n(G + "grid-template-columns:1fr 1fr", leaf(30, 10), n(), leaf(200, 10, "grid-column:span 2")))),
    "grid_fr_single_span_content_minimum": case(n(
        G + "width:100px;grid-template-columns:1fr 1fr 1fr",
        leaf(80, 10), n(), n())),
    "grid_fr_factors_below_one_indefinite": case(n(
        ROOT + "align-items:flex-start",
        n(G + "grid-template-columns:0.25fr 0.25fr", leaf(60, 10), leaf(20, 10)))),
}

# §11.4, §11.5 and §6.6: each sizing function's kind, automatic minimums.
GRID_SIZING_KINDS = {
    "grid_minmax_min_content_to_max_content": case(n(
        G + "width:400px;grid-template-columns:minmax(min-content, max-content) 1fr",
        wrapping(50, 50), n())),
    "grid_minmax_max_content_minimum": case(n(
        G + "width:400px;grid-template-columns:minmax(max-content, 50px) 1fr",
        wrapping(50, 60), n())),
    "grid_minmax_zero_to_min_content": case(n(
        G + "width:400px;grid-template-columns:minmax(0, min-content) 100px",
        wrapping(50, 60), n())),
    "grid_minmax_fixed_minimum_auto_maximum": case(n(
        G + "width:400px;grid-template-columns:minmax(30px, auto) minmax(80px, auto) 1fr",
        leaf(60, 10), leaf(20, 10), n())),
    "grid_auto_minimum_scroll_container_zero": case(n(
        G + "width:100px;grid-template-columns:auto auto",
        n("overflow:hidden", leaf(150, 10)), leaf(30, 10))),
    "grid_auto_minimum_content_based": case(n(
        G + "width:100px;grid-template-columns:auto auto",
        n("", leaf(150, 10)), leaf(30, 10))),
    "grid_auto_minimum_clamped_by_fixed_maximum": case(n(
        G + "width:300px;grid-template-columns:minmax(auto, 40px) 1fr",
        n("", leaf(150, 10)), n())),
    "grid_min_width_is_minimum_contribution": case(n(
        G + "width:100px;grid-template-columns:minmax(auto, 10px) 1fr",
        n("width:0;min-width:60px;height:10px"), n())),
    "grid_span_min_content_to_intrinsic_minimums": case(n(
        G + "width:400px;grid-template-columns:min-content 50px auto;justify-content:start",
        wrapping(60, 60, "grid-column:span 3"))),
    "grid_span_max_content_growth_limits": case(n(
        G + "width:400px;grid-template-columns:max-content auto 100px;justify-content:start",
        leaf(30, 10), leaf(20, 10), n(), leaf(200, 10, "grid-column:span 2"))),
}

# §11.6 with infinite free space: a grid sized under a max-content
# constraint or with an indefinite height grows its tracks to their limits.
GRID_MAXIMIZE = {
    "grid_abspos_auto_width_maximizes": case(n(
        ROOT, n(G + ABS + "grid-template-columns:auto minmax(10px, 120px)", wrapping(50, 50), leaf(20, 10)))),
    "grid_flex_item_maximizes": case(n(
        ROOT + "align-items:flex-start",
        n(G + "grid-template-columns:minmax(0, 100px) auto", leaf(30, 10), leaf(30, 10)))),
    "grid_auto_height_rows_maximize": case(n(
        G + "width:200px;grid-template-rows:minmax(10px, 50px) auto",
        leaf(20, 5), leaf(20, 15))),
    "grid_shrink_to_fit_between_min_and_max_content": case(n(
        ROOT, n("position:relative;width:60px;height:50px",
                n(G + ABS + "grid-template-columns:minmax(20px, 100px) 30px", n(), n())))),
}

# §7.2.1 and §9.1: item percentages against the grid area; percentage
# tracks of a grid whose size depends on them.
GRID_PERCENTAGES = {
    "grid_item_percent_width_and_margin_in_area": case(n(
        G + "width:400px;height:100px;grid-template-columns:100px 300px",
        n("width:50%;margin-left:10%;height:20px"), n("margin:5%"))),
    "grid_item_percent_height_in_area": case(n(
        G + "width:200px;height:300px;grid-template-rows:100px 200px;grid-template-columns:100px",
        n("height:50%;width:20px"), n("height:25%;margin-top:10%"))),
    "grid_percent_tracks_auto_width": case(n(
        ROOT, n(G + ABS + "grid-template-columns:50% 100px", leaf(40, 10), n()))),
    "grid_percent_rows_auto_height": case(n(
        G + "width:200px;grid-template-rows:50% auto",
        leaf(20, 40), leaf(20, 30))),
}

for table in (GRID_FLEXIBLE_SPANS, GRID_SIZING_KINDS, GRID_MAXIMIZE, GRID_PERCENTAGES):
    CASES.update(table)
for name in ("grid_fr_span_min_size_by_flex_factor", "grid_auto_minimum_scroll_container_zero",
             "grid_item_percent_width_and_margin_in_area", "grid_abspos_auto_width_maximizes"):
    CASES[name + "_content_box"] = content_box(CASES[name])

# §9.1, §9.2 and Box Alignment §6: absolutely positioned children of a
# grid container.
GRID_POSITIONED = {
    "grid_absolute_containing_block_is_grid_area": case(n(
        G + "position:relative;width:300px;height:200px;padding:10px;grid-template-columns:100px 170px;"
        "grid-template-rows:50px 120px",
        n(), leaf(20, 20, "position:absolute;grid-column:2;grid-row:2;left:10px;top:5px"),
        leaf(20, 20, "position:absolute;grid-column:1 / 3;grid-row:1;right:0;bottom:0"))),
    "grid_absolute_auto_line_is_padding_edge": case(n(
        G + "position:relative;width:300px;height:200px;padding:10px;border-width:3px;"
        "grid-template-columns:100px 100px;grid-template-rows:50px 50px",
        leaf(20, 20, "position:absolute;grid-column:2 / auto;right:0;top:0"),
        n("position:absolute;grid-row:auto / 2;grid-column:1;left:0;right:0;top:0;bottom:0"))),
    "grid_absolute_static_position_padding_box": case(n(
        ROOT, n(G + "width:200px;height:100px;padding:20px;border-width:5px;grid-template-columns:50px",
                n("height:10px"), leaf(30, 30, "position:absolute")))),
    "grid_absolute_self_alignment": case(n(
        G + "position:relative;width:300px;height:200px;grid-template-columns:100px 200px;"
        "grid-template-rows:100px 100px",
        leaf(20, 20, "position:absolute;grid-column:2;grid-row:2;justify-self:center;align-self:end"),
        leaf(30, 10, "position:absolute;grid-column:1;grid-row:1 / 3;justify-self:end;align-self:center"),
        leaf(30, 10, "position:absolute;justify-self:end"))),
}

# Box Alignment §5.3 and §4.4: space-around and space-evenly fall back to
# `safe center` when the content overflows.
ALIGNMENT_FALLBACKS = {
    "flex_space_around_overflow_starts": case(n(
        "width:100px;height:20px;justify-content:space-around", leaf(80, 10, "flex-shrink:0"),
        leaf(80, 10, "flex-shrink:0"))),
    "flex_space_evenly_overflow_starts": case(n(
        "width:100px;height:20px;justify-content:space-evenly", leaf(80, 10, "flex-shrink:0"),
        leaf(80, 10, "flex-shrink:0"))),
    "flex_align_content_space_around_overflow": case(n(
        "width:100px;height:50px;flex-wrap:wrap;align-content:space-around", leaf(80, 40), leaf(80, 40))),
    "grid_space_evenly_overflow_starts": case(n(
        G + "width:100px;height:50px;grid-template-columns:80px 80px;grid-template-rows:40px 40px;"
        "justify-content:space-evenly;align-content:space-around", n(), n(), n(), n())),
    "absolute_static_position_safe_center": case(n(
        "position:relative;width:100px;height:50px;justify-content:safe center;align-items:safe center",
        leaf(150, 80, "position:absolute"))),
    "absolute_static_position_space_around_overflow": case(n(
        "width:400px;height:100px;flex-direction:column",
        n("position:relative;height:50px;width:100px;justify-content:space-around", leaf(150, 20, "position:absolute")),
        n("position:relative;height:50px;width:100px;justify-content:space-evenly", leaf(50, 20, "position:absolute")))),
}

# Box Sizing 4 §5: aspect ratios.
ASPECT_RATIO = {
    "aspect_ratio_block_child_fills_width": case(n(
        "display:block;width:300px", n("display:block;aspect-ratio:3"), n("display:block;aspect-ratio:6;margin:0 30px"))),
    "aspect_ratio_min_height_transfers_to_width": case(n(
        ROOT + "align-items:flex-start", n("aspect-ratio:2;min-height:50px"), n("aspect-ratio:1/2;min-width:40px"))),
    "aspect_ratio_max_width_transfers_to_height": case(n(
        "display:block;width:300px", n("display:block;aspect-ratio:2;max-width:100px"))),
    "aspect_ratio_absolute_opposing_insets": case(n(
        ROOT, n("position:absolute;left:10px;right:10px;top:0;aspect-ratio:4"),
        n("position:absolute;top:10px;bottom:10px;left:0;aspect-ratio:1/2"))),
}

# CSS Overflow 3 §3: a scroll container's scrollbar comes out of its
# padding box, never on top of its size.
SCROLLBARS = {
    "scroll_container_smaller_than_gutter": case(n(
        ROOT + "align-items:flex-start", n("overflow:scroll;width:2px;height:4px"), n("overflow:scroll"))),
    "scroll_container_content_box_gutter_inside": case(n(
        ROOT + "align-items:flex-start",
        n("box-sizing:content-box;overflow:scroll;width:100px;height:50px;padding:5px", n("flex-grow:1;height:10px")))),
    "scroll_container_absolute_child_excludes_gutter": case(n(
        ROOT, n("position:relative;overflow:scroll;width:200px;height:100px;border-width:2px",
                leaf(20, 20, "position:absolute;right:0;bottom:0"), n("position:absolute;left:0;right:0;top:0;bottom:0")))),
    "scroll_container_auto_size_adds_gutter": case(n(
        ROOT, n("position:absolute;left:0;top:0;overflow:scroll;padding:3px", leaf(50, 20)))),
}

# Grid §10.6, Box Alignment §9; Flexbox §8.5: first baselines.
BASELINES = {
    "grid_align_items_baseline_in_row": case(n(
        G + "width:300px;grid-template-columns:100px 100px 100px;align-items:baseline",
        leaf(20, 20, "margin-top:10px"), leaf(20, 40), n("padding-top:5px", leaf(10, 10)))),
    "grid_baseline_of_container_from_first_row": case(n(
        ROOT + "align-items:baseline",
        n(G + "grid-template-rows:30px 30px;padding-top:7px", leaf(20, 10, "align-self:end"), leaf(20, 10)),
        leaf(30, 50))),
    "flex_wrap_reverse_first_baseline": case(n(
        ROOT + "align-items:baseline",
        n("flex-wrap:wrap-reverse;width:100px", leaf(80, 20), leaf(80, 30)), leaf(30, 60))),
    "flex_column_reverse_first_baseline": case(n(
        ROOT + "align-items:baseline",
        n("flex-direction:column-reverse;width:100px", leaf(80, 20), leaf(80, 30)), leaf(30, 70))),
}

for table in (GRID_POSITIONED, ALIGNMENT_FALLBACKS, ASPECT_RATIO, SCROLLBARS, BASELINES):
    CASES.update(table)
for name in ("grid_absolute_containing_block_is_grid_area", "aspect_ratio_block_child_fills_width",
             "scroll_container_absolute_child_excludes_gutter", "grid_align_items_baseline_in_row"):
    CASES[name + "_content_box"] = content_box(CASES[name])

# Smaller rules: CSS 2 §8.3.1 and §10.6.4, Flexbox §9.2.3, §9.7, §9.9.1,
# Box Alignment §5.1 in block containers, CSS 2 §10.3.3.
SMALLER = {
    "block_empty_scroll_container_blocks_collapse_through": case(n(
        "display:block;width:300px;padding:1px",
        n("display:block;height:20px;margin-bottom:10px"), n("display:block;overflow:hidden;margin:20px 0"),
        n("display:block;height:10px;margin-top:15px"))),
    "block_min_height_blocks_collapse_through": case(n(
        "display:block;width:300px;padding:1px",
        n("display:block;height:20px;margin-bottom:10px"), n("display:block;min-height:5px;margin:20px 0"),
        n("display:block;height:10px;margin-top:15px"))),
    "block_min_height_keeps_last_child_margin": case(n(
        "display:block;width:300px;padding:1px",
        n("display:block;min-height:50px", n("display:block;height:10px;margin-bottom:20px")),
        n("display:block;height:10px"))),
    "absolute_auto_height_is_indefinite": case(n(
        ROOT, n("position:absolute;left:0;top:0;width:100px;flex-direction:column;row-gap:10%",
                n("height:50%;flex-shrink:0", leaf(10, 5)), leaf(20, 30), n("flex-basis:50%", leaf(10, 5))))),
    "block_align_content_center": case(n(
        "display:block;width:300px;height:100px;align-content:center", n("display:block;height:20px"),
        n("display:block;height:10px"))),
    "block_align_content_end": case(n(
        "display:block;width:300px;height:100px;align-content:end;padding-top:10px", n("display:block;height:20px"))),
    "flex_base_size_unclamped_before_shrink": case(n(
        "width:100px;height:20px", n("max-width:50px", leaf(100, 10)), leaf(100, 10))),
    "flex_intrinsic_size_sums_contributions": case(n(
        ROOT, n(ABS + "height:20px", n("flex-basis:100px;flex-shrink:0", leaf(30, 10)), leaf(40, 10)),
        n(ABS + "top:30px;height:20px", n("flex-basis:10px;max-width:60px", leaf(30, 10)), leaf(40, 10)))),
    "flex_base_size_unclamped_zero_minimum": case(n(
        "width:100px;height:20px", n("max-width:50px;min-width:0", leaf(100, 10)), leaf(100, 10))),
    "flex_grow_zero_remaining_free_space": case(n(
        "width:300px;height:20px", n("flex-basis:100px;flex-grow:1;min-width:200px"),
        n("flex-basis:100px;flex-grow:1"))),
    "flex_grow_exact_free_space": case(n(
        "width:300px;height:20px", leaf(100, 10, "flex-grow:1;max-width:150px"),
        leaf(50, 10, "flex-grow:1;max-width:100px"), leaf(50, 10, "flex-grow:1"))),
    "block_negative_auto_margins_overflow": case(n(
        "display:block;width:300px", n("display:block;width:400px;height:10px;margin:0 auto"),
        n("display:block;width:400px;height:10px;margin-left:auto"))),
}
CASES.update(SMALLER)

# Grid §7.2.3.2: repeat(auto-fill) and repeat(auto-fit).
AUTO_REPEAT = {
    "grid_auto_fill_definite_width": case(n(
        G + "width:330px;grid-template-columns:repeat(auto-fill, 100px);column-gap:10px",
        n("height:10px"), n("height:10px"), n("height:10px"), n("height:10px"))),
    "grid_auto_fill_with_fixed_tracks": case(n(
        G + "width:400px;grid-template-columns:50px repeat(auto-fill, minmax(60px, 1fr)) 40px",
        *[n("height:10px") for _ in range(6)])),
    "grid_auto_fill_max_width": case(n(
        ROOT + "align-items:flex-start", n(G + "max-width:250px;grid-template-columns:repeat(auto-fill, 70px)",
                                            n("height:10px"), n("height:10px"), n("height:10px"), n("height:10px")))),
    "grid_auto_fill_min_height_rows": case(n(
        G + "width:100px;min-height:95px;grid-template-rows:repeat(auto-fill, 30px);grid-auto-flow:column",
        n("width:10px"), n("width:10px"), n("width:10px"), n("width:10px"), n("width:10px"))),
    "grid_auto_fit_collapses_empty_tracks": case(n(
        G + "width:400px;grid-template-columns:repeat(auto-fit, 50px);column-gap:10px;justify-content:center",
        n("height:10px"), n("height:10px"))),
    "grid_auto_fit_fr_grows_into_collapsed": case(n(
        G + "width:400px;grid-template-columns:repeat(auto-fit, minmax(100px, 1fr));gap:10px",
        n("height:10px"), n("height:10px"))),
    "grid_auto_fill_keeps_empty_tracks": case(n(
        G + "width:400px;grid-template-columns:repeat(auto-fill, minmax(100px, 1fr));gap:10px",
        n("height:10px"), n("height:10px"))),
}
CASES.update(AUTO_REPEAT)
CASES["grid_auto_fit_collapses_empty_tracks_content_box"] = content_box(CASES["grid_auto_fit_collapses_empty_tracks"])

# Percentages of percentages, and many fractional shares.
def nested_percent(depth, style):
    node = n(style + "height:10px")
    for _ in range(depth):
        node = n(style + "padding-left:3.7%", node)
    return node


PRECISION = {
    "percent_chain_widths": case(n(
        "display:block;width:997px", nested_percent(8, "display:block;width:87.3%;"))),
    "percent_chain_flex_basis": case(n(
        "width:991px;height:20px", n("flex-basis:33.3%;flex-shrink:0", n("flex-basis:71.1%;flex-shrink:0",
            n("flex-basis:43.7%;flex-shrink:0", n("flex-basis:91.9%;flex-shrink:0;height:10px")))))),
    "flex_grow_many_fractional_shares": case(n(
        "width:997px;height:20px", *[n("flex-grow:%s" % g) for g in
                                     ("0.3", "1.7", "0.9", "2.3", "0.1", "1.1", "0.7", "3.1", "0.5")])),
    "grid_fr_many_fractional_tracks": case(n(
        G + "width:997px;height:20px;grid-template-columns:0.3fr 1.7fr 0.9fr 2.3fr 0.1fr 1.1fr 0.7fr 3.1fr;column-gap:1.25px",
        *[n() for _ in range(8)])),
    "percent_chain_margins_and_insets": case(n(
        ROOT + "padding:1.7%", n("position:relative;left:3.3%;width:77.7%;margin-left:9.1%;height:50%",
                                 n("position:absolute;left:13.3%;right:7.9%;top:11.1%;bottom:3.3%")))),
}
CASES.update(PRECISION)

# Grid §6.6 and §11.5: an item whose preferred size is a length
# contributes its min-content contribution as its minimum contribution.
GRID_MINIMUM_CONTRIBUTION = {
    "grid_fixed_width_item_spans_fr_tracks": case(n(
        G + "width:100px;grid-template-columns:1fr 3fr",
        n("grid-column:span 2;width:200px;height:10px"), n("height:5px"), n("height:5px"))),
    "grid_fixed_width_scroll_item_in_auto_track": case(n(
        G + "width:100px;grid-template-columns:auto auto",
        n("overflow:hidden;width:150px;height:10px"), leaf(30, 10))),
    "grid_fixed_width_item_spans_auto_and_fr": case(n(
        G + "width:100px;grid-template-columns:auto 1fr",
        n("grid-column:span 2;width:180px;height:10px"), leaf(20, 10))),
    "grid_fixed_height_item_spans_fr_rows": case(n(
        G + "width:100px;height:100px;grid-template-columns:100px;grid-template-rows:1fr 1fr",
        n("grid-row:span 2;height:160px"), n())),
}

# CSS Sizing 4 §5: preferred aspect ratios in absolute, flex and grid
# layout, automatic minimums and transferred limits.
ASPECT_RATIO_MORE = {
    "aspect_ratio_absolute_four_insets": case(n(
        ROOT, n("position:absolute;left:10px;right:10px;top:10px;bottom:10px;aspect-ratio:2"),
        n("position:absolute;left:0;right:0;top:0;bottom:0;aspect-ratio:1/4;margin:auto"))),
    "aspect_ratio_flex_item_stretched_main_follows": case(n(
        "width:500px;height:100px;flex-wrap:wrap", n("aspect-ratio:2"), n("aspect-ratio:1/2;padding:5px"))),
    "aspect_ratio_flex_item_stretched_auto_height_line": case(n(
        "width:500px", leaf(20, 80), n("aspect-ratio:2"))),
    "aspect_ratio_grid_item_normal_fills_area": case(n(
        G + "width:300px;grid-template-columns:100px 200px",
        n("aspect-ratio:2"), n("aspect-ratio:4;margin:0 20px"))),
    "aspect_ratio_grows_to_fit_content": case(n(
        "display:block;width:300px",
        n("display:block;width:100px;aspect-ratio:4", n("display:block;height:50px")),
        n("display:block;width:100px;aspect-ratio:4;overflow:hidden", n("display:block;height:50px")))),
    "aspect_ratio_flex_column_grows_to_fit_content": case(n(
        ROOT + "flex-direction:column;align-items:flex-start",
        n("width:100px;aspect-ratio:4", leaf(20, 50)), n("width:100px;aspect-ratio:4;min-height:0", leaf(20, 50)))),
    "aspect_ratio_width_transfers_max_height": case(n(
        ROOT + "align-items:flex-start",
        n("width:100px;aspect-ratio:1;max-height:40px"), n("height:60px;aspect-ratio:2;max-width:90px"),
        n("width:50px;aspect-ratio:1;min-height:70px"))),
}

# Chromium lays out in 1/64 px units: distributed space lands on that
# grid.
LAYOUT_UNITS = {
    "flex_space_around_thirds": case(n(
        "width:400px;height:100px;flex-direction:column",
        n("width:130px;height:30px;justify-content:space-around", leaf(10, 10), leaf(10, 10), leaf(10, 10)),
        n("width:130px;height:30px;justify-content:space-evenly", leaf(10, 10), leaf(10, 10)),
        n("width:130px;height:30px;justify-content:space-between", leaf(10, 10), leaf(10, 10), leaf(10, 10),
          leaf(10, 10)))),
    "flex_align_content_space_thirds": case(n(
        "width:400px;height:100px",
        n("width:50px;height:100px;flex-wrap:wrap;align-content:space-around", leaf(40, 10), leaf(40, 10),
          leaf(40, 10)),
        n("width:50px;height:100px;flex-wrap:wrap;align-content:space-evenly", leaf(40, 10), leaf(40, 10)))),
    "grid_space_around_thirds": case(n(
        G + "width:100px;height:100px;grid-template-columns:10px 10px 10px;grid-template-rows:10px 10px;"
        "justify-content:space-around;align-content:space-evenly", *[n() for _ in range(6)])),
    "grid_fr_thirds": case(n(
        G + "width:100px;height:100px;grid-template-columns:1fr 1fr 1fr;grid-template-rows:1fr 1fr 1fr",
        *[n() for _ in range(9)])),
    "grid_auto_tracks_stretch_thirds": case(n(
        G + "width:100px;height:50px;grid-template-columns:auto auto auto", *[n() for _ in range(3)])),
    "flex_grow_thirds": case(n(
        "width:100px;height:20px", n("flex-grow:1"), n("flex-grow:1"), n("flex-grow:1"))),
}

# Percentages resolve as percent × basis / 100 before snapping.
PERCENT_ROUNDING = {
    "percent_of_small_basis": case(n(
        "width:50px;height:50px;flex-direction:column;align-items:flex-start",
        n("width:1%;height:1%"), n("width:3%;height:7%;margin-left:1%"), n("width:11%;padding-left:1%;height:10px"))),
    "percent_of_small_basis_block": case(n(
        "display:block;width:70px;height:30px",
        n("display:block;width:1%;height:10%;margin-left:3%"), n("display:block;width:7%;height:13%;padding-top:1%"))),
}

# Flexbox §8.5, §9.4 and Box Alignment §9: baselines under wrap-reverse
# and of scroll containers.
BASELINES_MORE = {
    "flex_wrap_reverse_baseline_alignment": case(n(
        "width:500px;height:200px;flex-wrap:wrap-reverse;align-items:baseline",
        leaf(30, 40, "margin-bottom:10px"), n("", leaf(20, 20)), leaf(30, 60))),
    "flex_wrap_reverse_baseline_two_lines": case(n(
        "width:100px;height:200px;flex-wrap:wrap-reverse;align-items:baseline;align-content:flex-start",
        leaf(60, 40), leaf(60, 20, "margin-top:5px"), n("width:60px", leaf(20, 30)))),
    "flex_wrap_reverse_absolute_baseline_static": case(n(
        "width:200px;height:100px;position:relative;flex-wrap:wrap-reverse",
        leaf(30, 30, "position:absolute;align-self:baseline"), leaf(20, 20))),
    "flex_column_reverse_wrap_reverse_first_baseline": case(n(
        ROOT + "align-items:baseline",
        n("flex-direction:column-reverse;flex-wrap:wrap-reverse;width:100px;height:60px", leaf(30, 20), leaf(30, 30),
          leaf(30, 25)), leaf(30, 70))),
    "flex_scroll_container_baseline_clamped": case(n(
        ROOT + "align-items:baseline",
        n("overflow:hidden;height:20px;width:40px", leaf(20, 50)), leaf(30, 40),
        n("overflow:hidden;width:40px;height:30px;padding-top:5px", n("", leaf(20, 60))))),
    "grid_scroll_container_baseline_clamped": case(n(
        G + "width:300px;grid-template-columns:100px 100px;align-items:baseline",
        n("overflow:hidden;height:20px", leaf(20, 50)), leaf(30, 40))),
}

# CSS 2 §8.3.1: min-height and collapsing through.
MARGIN_COLLAPSE_MORE = {
    "block_min_height_below_content_collapses_last_margin": case(n(
        "display:block;width:300px;padding:1px",
        n("display:block;min-height:5px", n("display:block;height:10px;margin-bottom:20px")),
        n("display:block;height:10px"))),
    "block_min_height_equal_content_collapses_last_margin": case(n(
        "display:block;width:300px;padding:1px",
        n("display:block;min-height:10px", n("display:block;height:10px;margin-bottom:20px")),
        n("display:block;height:10px"))),
    "block_min_height_empty_first_child_reaches_parent_top": case(n(
        "display:block;width:300px;padding:1px",
        n("display:block;height:10px;margin-bottom:5px"),
        n("display:block;min-height:30px;margin-top:4px", n("display:block;margin:20px 0")),
        n("display:block;height:10px"))),
    "block_min_height_empty_first_child_then_content": case(n(
        "display:block;width:300px;padding:1px",
        n("display:block;min-height:50px", n("display:block;margin:20px 0 12px"),
          n("display:block;height:10px;margin-top:8px")),
        n("display:block;height:10px"))),
}

# CSS Overflow 3 §3: small scroll containers, and absolutely positioned
# children of a grid scroll container.
SCROLLBARS_MORE = {
    "scroll_container_small_flex_container": case(n(
        ROOT + "align-items:flex-start",
        n("overflow:scroll;width:2px;height:4px", leaf(1, 1)),
        n("overflow:scroll;max-width:3px;max-height:5px;flex-direction:column", leaf(10, 10)),
        n("overflow:scroll;width:6px;height:6px;padding:2px", leaf(1, 1)))),
    "scroll_container_small_from_parent_space": case(n(
        "width:8px;height:6px", n("overflow:scroll;flex-grow:1", leaf(1, 1)), n("overflow:scroll;flex-grow:1"))),
    "scroll_container_small_block_and_grid": case(n(
        "display:block;width:300px",
        n("display:block;overflow:scroll;width:4px;height:3px", n("display:block;height:1px")),
        n(G + "overflow:scroll;width:5px;height:2px", n()),
        n("display:block;overflow:scroll;height:3px;max-width:7px", n("display:block;height:1px")))),
    "grid_scroll_container_absolute_children": case(n(
        ROOT, n(G + "position:relative;overflow:scroll;width:200px;height:100px;border-width:2px;"
                "grid-template-columns:100px;grid-template-rows:40px",
                leaf(20, 20, "position:absolute;right:0;bottom:0"),
                n("position:absolute;left:0;right:0;top:0;bottom:0"),
                leaf(20, 20, "position:absolute;grid-column:1;grid-row:1;right:0;bottom:0")))),
}

# Grid §12.5: fit-content() tracks crossed by a spanning item.
GRID_FIT_CONTENT_SPANS = {
    "grid_fit_content_tracks_spanning_item": case(n(
        G + "width:400px;grid-template-columns:fit-content(80px) fit-content(50px) 100px;justify-content:start",
        leaf(300, 10, "grid-column:span 3"), leaf(20, 10), leaf(10, 10))),
    "grid_fit_content_and_auto_spanning_item": case(n(
        G + "width:400px;grid-template-columns:fit-content(60px) auto;justify-content:start",
        leaf(250, 10, "grid-column:span 2"), leaf(10, 10), leaf(10, 10))),
    "grid_fit_content_spanning_scroll_container": case(n(
        G + "width:400px;grid-template-columns:fit-content(70px) fit-content(40px);justify-content:start",
        n("grid-column:span 2;overflow:hidden", leaf(200, 10)), leaf(10, 10), leaf(10, 10))),
    "grid_fit_content_and_fixed_spanning_item": case(n(
        G + "width:400px;grid-template-columns:fit-content(50px) 30px minmax(20px, max-content);justify-content:start",
        leaf(200, 10, "grid-column:span 3"))),
}

# Flexbox §9.7 when the remaining free space is exactly zero.
FLEX_ZERO_FREE_SPACE = {
    "flex_grow_round_with_zero_remaining": case(n(
        "width:300px;height:20px", n("flex-basis:100px;flex-grow:1;max-width:100px"),
        n("flex-basis:50px;flex-grow:1;min-width:150px"), n("flex-basis:50px;flex-grow:1"))),
    "flex_shrink_round_with_zero_remaining": case(n(
        "width:200px;height:20px", n("flex-basis:100px;min-width:100px"),
        n("flex-basis:150px;max-width:50px"), n("flex-basis:100px"))),
    "flex_column_grow_round_with_zero_remaining": case(n(
        "width:100px;height:300px;flex-direction:column", n("flex-basis:100px;flex-grow:1;min-height:200px"),
        n("flex-basis:100px;flex-grow:1"))),
}

# Flexbox §9.9.1: a flex container's intrinsic main size sums its items'
# max-content contributions.
FLEX_INTRINSIC_MORE = {
    "flex_intrinsic_size_ignores_flex_basis": case(n(
        ROOT, n(ABS + "height:20px", n("flex-basis:100px", leaf(30, 10)), leaf(40, 10)),
        n(ABS + "top:30px;height:20px", n("flex-basis:0;flex-grow:1", leaf(30, 10)), leaf(40, 10)),
        n(ABS + "top:60px;height:20px", n("flex-basis:50%", leaf(30, 10)), leaf(20, 10)))),
    "flex_intrinsic_size_in_flex_row": case(n(
        ROOT + "align-items:flex-start",
        n("flex-shrink:0", n("flex-basis:80px", leaf(30, 10)), leaf(40, 10)))),
    "flex_column_intrinsic_width_of_row_items": case(n(
        ROOT + "flex-direction:column;align-items:flex-start",
        n("", n("flex-basis:90px;flex-shrink:0", leaf(20, 10)), n("flex-basis:10px", leaf(25, 10))))),
}

# Flexbox §9.8: a column item with a definite basis or height in a
# container of indefinite height is definite after flexing.
FLEX_DEFINITE_AFTER_FLEXING = {
    "flex_column_item_definite_height_resolves_percent": case(n(
        ROOT + "align-items:flex-start",
        n("flex-direction:column;width:100px", n("height:50px", n("height:100%;width:10px")),
          n("flex-basis:40px", n("height:50%;width:10px")), n("flex-grow:1", n("height:100%;width:10px"))))),
    "flex_column_item_definite_basis_in_block": case(n(
        "display:block;width:300px",
        n("flex-direction:column", n("flex-basis:60px;flex-shrink:0", n("height:25%;width:10px")),
          n("height:30px;flex-grow:0", n("height:50%;width:10px"))))),
}

# Box Alignment §4.4: `safe` self-alignment of an absolutely positioned
# box's static position.
ABSOLUTE_SAFE = {
    "absolute_static_position_align_self_safe": case(n(
        "width:400px;height:300px;flex-direction:column",
        n("position:relative;width:100px;height:50px", leaf(30, 80, "position:absolute;align-self:safe end")),
        n("position:relative;width:100px;height:50px", leaf(30, 80, "position:absolute;align-self:end")),
        n("position:relative;width:100px;height:50px;flex-direction:column",
          leaf(130, 20, "position:absolute;align-self:safe center")),
        n("position:relative;width:100px;height:50px;flex-direction:column",
          leaf(130, 20, "position:absolute;align-self:center")))),
    "grid_absolute_static_position_safe": case(n(
        ROOT, n(G + "width:100px;height:50px;position:relative;grid-template-columns:50px",
                leaf(150, 20, "position:absolute;justify-self:safe end"),
                leaf(20, 80, "position:absolute;align-self:safe center"),
                leaf(150, 20, "position:absolute;justify-self:end")))),
}

# Grid §11.1 step 3: columns that depend on the rows are sized again.
GRID_COLUMNS_FROM_ROWS = {
    "grid_ratio_width_from_percent_height": case(n(
        G + "width:400px;height:200px;grid-template-columns:auto 1fr;grid-template-rows:100px",
        n("height:50%;aspect-ratio:2"), n())),
    "grid_ratio_width_from_percent_height_shrink_to_fit": case(n(
        ROOT, n(G + ABS + "height:120px;grid-template-rows:60px 60px;grid-template-columns:auto",
                n("height:100%;aspect-ratio:1/2"), n("height:50%;aspect-ratio:3")))),
}

for table in (GRID_MINIMUM_CONTRIBUTION, ASPECT_RATIO_MORE, LAYOUT_UNITS, PERCENT_ROUNDING, BASELINES_MORE,
              MARGIN_COLLAPSE_MORE, SCROLLBARS_MORE, GRID_FIT_CONTENT_SPANS, FLEX_ZERO_FREE_SPACE,
              FLEX_INTRINSIC_MORE, FLEX_DEFINITE_AFTER_FLEXING, ABSOLUTE_SAFE, GRID_COLUMNS_FROM_ROWS):
    CASES.update(table)
for name in ("grid_fixed_width_item_spans_fr_tracks", "aspect_ratio_grid_item_normal_fills_area",
             "percent_of_small_basis", "flex_scroll_container_baseline_clamped",
             "scroll_container_small_flex_container", "grid_fit_content_tracks_spanning_item",
             "flex_intrinsic_size_ignores_flex_basis", "flex_column_item_definite_height_resolves_percent",
             "block_min_height_empty_first_child_then_content"):
    CASES[name + "_content_box"] = content_box(CASES[name])

# The classes above in other axes and directions.
VARIATIONS = {
    "grid_fixed_width_item_spans_fr_tracks_rtl": case(n(
        G + "direction:rtl;width:100px;grid-template-columns:1fr 3fr",
        n("grid-column:span 2;width:200px;height:10px"), n("height:5px"), n("height:5px"))),
    "aspect_ratio_grid_item_normal_fills_area_rtl": case(n(
        G + "direction:rtl;width:300px;grid-template-columns:100px 200px",
        n("aspect-ratio:2"), n("aspect-ratio:4;margin:0 20px"))),
    "aspect_ratio_grows_to_fit_content_in_grid": case(n(
        G + "width:300px;grid-template-columns:100px 100px",
        n("aspect-ratio:4", n("display:block;height:50px")), n("aspect-ratio:4"))),
    "grid_space_around_thirds_rtl": case(n(
        G + "direction:rtl;width:100px;height:100px;grid-template-columns:10px 10px 10px;grid-template-rows:10px 10px;"
        "justify-content:space-around;align-content:space-evenly", *[n() for _ in range(6)])),
    "flex_wrap_reverse_baseline_alignment_rtl": case(n(
        "direction:rtl;width:500px;height:200px;flex-wrap:wrap-reverse;align-items:baseline",
        leaf(30, 40, "margin-bottom:10px"), n("", leaf(20, 20)), leaf(30, 60))),
    "flex_row_reverse_wrap_reverse_first_baseline": case(n(
        ROOT + "align-items:baseline",
        n("flex-direction:row-reverse;flex-wrap:wrap-reverse;width:60px", leaf(40, 20), leaf(40, 30)), leaf(30, 70))),
    "scroll_container_small_column_from_parent_space": case(n(
        "width:6px;height:8px;flex-direction:column", n("overflow:scroll;flex-grow:1", leaf(1, 1)),
        n("overflow:scroll;flex-grow:1"))),
    "absolute_static_position_align_self_safe_rtl": case(n(
        "width:400px;height:300px;flex-direction:column",
        n("direction:rtl;position:relative;width:100px;height:50px;flex-direction:column",
          leaf(130, 20, "position:absolute;align-self:safe end")),
        n("direction:rtl;position:relative;width:100px;height:50px;flex-direction:column",
          leaf(130, 20, "position:absolute;align-self:end")))),
    "flex_intrinsic_size_row_reverse": case(n(
        ROOT, n(ABS + "height:20px;flex-direction:row-reverse", n("flex-basis:100px", leaf(30, 10)), leaf(40, 10)))),
    "flex_column_reverse_item_definite_height_resolves_percent": case(n(
        ROOT + "align-items:flex-start",
        n("flex-direction:column-reverse;width:100px", n("height:50px", n("height:100%;width:10px")),
          n("flex-basis:40px", n("height:50%;width:10px"))))),
    "grid_fit_content_rows_spanning_item": case(n(
        G + "width:100px;height:300px;grid-template-rows:fit-content(60px) fit-content(30px);align-content:start",
        leaf(10, 200, "grid-row:span 2"), leaf(10, 10))),
}
CASES.update(VARIATIONS)
for name in ("grid_fixed_height_item_spans_fr_rows", "grid_ratio_width_from_percent_height",
             "flex_wrap_reverse_baseline_alignment", "grid_fit_content_spanning_scroll_container",
             "scroll_container_small_from_parent_space", "absolute_static_position_align_self_safe"):
    CASES[name + "_content_box"] = content_box(CASES[name])

# Flexbox §9.9.1 as the browser runs it: a shrink-to-fit row asks of each
# item its max-content contribution, except that an item that may not grow
# (or shrink) toward it gives its flex base size. Box Sizing 4: a height
# that comes from the ratio is definite for a percentage inside.
CASES.update({
    "flex_intrinsic_size_item_without_grow_gives_its_basis": case(n(
        ROOT, n(ABS, n("flex-basis:50px;min-width:0", leaf(200, 10)), leaf(30, 10)))),
    "flex_intrinsic_size_growing_item_gives_its_content": case(n(
        ROOT, n(ABS, n("flex-basis:50px;flex-grow:1;min-width:0", leaf(200, 10)), leaf(30, 10)))),
    "flex_intrinsic_size_fractional_grow_gives_its_content": case(n(
        ROOT, n(ABS, n("flex-basis:50px;flex-grow:0.5;min-width:0", leaf(200, 10)), leaf(30, 10)))),
    "flex_intrinsic_size_rigid_basis_above_content": case(n(
        ROOT, n(ABS, n("flex-basis:300px;flex-shrink:0;min-width:0", leaf(200, 10)), leaf(30, 10)))),
    "flex_intrinsic_size_column_item_without_grow": case(n(
        ROOT, n(ABS + "flex-direction:column", n("flex-basis:20px;min-height:0", leaf(10, 100)), leaf(10, 30)))),
    "aspect_ratio_block_height_resolves_child_percent": case(n(
        "display:block;width:300px", n("display:block;aspect-ratio:3", n("display:block;height:100%")))),
    "aspect_ratio_flex_height_resolves_child_percent": case(n(
        "display:block;width:300px", n("aspect-ratio:3", n("height:100%;width:20px")))),
})

# The classes of the last step once more, in the variations the engine
# still has to meet: ratios under stretch with limits on both axes, fit-
# content tracks crossed by spanning scroll containers in columns, shares
# snapped to layout units in grids and columns, a clamped scroll baseline
# below a block item's content, percentages of percentages in grid tracks,
# and empty blocks between margins.
CLASS_VARIATIONS = {
    "aspect_ratio_stretched_item_max_height_transfers": case(n(
        "width:300px;height:200px", n("aspect-ratio:2;max-height:40px"), n("aspect-ratio:1/2;width:30px"))),
    "aspect_ratio_stretched_column_item_min_width_transfers": case(n(
        "width:300px;height:200px;flex-direction:column", n("aspect-ratio:4;min-height:100px"),
        n("aspect-ratio:4;max-width:100px"))),
    "aspect_ratio_stretched_item_keeps_limits_transferred_off_its_cross_axis": case(n(
        "width:300px;height:200px", n("aspect-ratio:2;max-width:60px"), n("aspect-ratio:1/4;min-width:100px"))),
    "aspect_ratio_stretched_wrapped_column_item_min_height_transfers": case(n(
        "width:300px;height:200px;flex-direction:column;flex-wrap:wrap", n("aspect-ratio:4;min-height:100px"),
        n("aspect-ratio:4;max-height:10px"))),
    "aspect_ratio_grid_item_stretched_both_keeps_own_limits": case(n(
        G + "width:300px;grid-template-columns:200px;grid-template-rows:100px",
        n("aspect-ratio:1/4;min-width:100px;align-self:stretch;justify-self:stretch"))),
    "aspect_ratio_grid_item_stretched_width_transfers_min_height": case(n(
        G + "width:300px;grid-template-columns:200px;grid-template-rows:100px;align-items:start",
        n("aspect-ratio:4;min-height:80px;justify-self:stretch"))),
    "aspect_ratio_absolute_insets_with_transferred_max": case(n(
        ROOT, n("position:absolute;left:10px;right:10px;top:0;aspect-ratio:2;max-height:50px"),
        n("position:absolute;top:0;bottom:0;left:300px;aspect-ratio:1;max-width:40px"))),
    "aspect_ratio_stretched_row_item_with_padding_min_transfer": case(n(
        "width:300px;height:200px", n("aspect-ratio:1/4;min-width:100px;padding:10px;box-sizing:content-box"))),
    "aspect_ratio_flex_item_min_width_auto_from_content": case(n(
        "width:100px;height:50px", n("aspect-ratio:1;height:50px", leaf(80, 10)), n("flex-grow:1"))),
    "aspect_ratio_grid_item_stretch_with_max_width": case(n(
        G + "width:300px;grid-template-columns:200px;grid-template-rows:100px",
        n("aspect-ratio:1;max-width:50px"))),
    "aspect_ratio_grid_item_start_min_height_transfers": case(n(
        G + "width:300px;grid-template-columns:200px;justify-items:start;align-items:start",
        n("aspect-ratio:2;min-height:30px"), n("aspect-ratio:2;min-width:60px"))),
    "aspect_ratio_block_min_height_beats_ratio": case(n(
        "display:block;width:300px", n("display:block;aspect-ratio:6;min-height:80px"),
        n("display:block;aspect-ratio:6;max-height:20px"))),
    "grid_fit_content_columns_spanning_scroll_container": case(n(
        G + "width:300px;grid-template-columns:fit-content(60px) fit-content(30px);justify-content:start",
        n("overflow:hidden;grid-column:span 2;height:10px", leaf(200, 10)), leaf(10, 10), leaf(20, 10))),
    "grid_fit_content_and_auto_spanning_scroll_container": case(n(
        G + "width:300px;height:300px;grid-template-rows:fit-content(40px) auto;align-content:start",
        n("overflow:hidden;grid-row:span 2;width:10px", leaf(10, 150)), leaf(10, 10))),
    "grid_fr_sevenths": case(n(
        G + "width:100px;height:20px;grid-template-columns:repeat(7,1fr)", *[n() for _ in range(7)])),
    "grid_auto_rows_stretch_thirds": case(n(
        G + "width:20px;height:100px;grid-template-rows:auto auto auto", *[n() for _ in range(3)])),
    "flex_column_grow_thirds": case(n(
        "width:20px;height:100px;flex-direction:column", n("flex-grow:1"), n("flex-grow:1"), n("flex-grow:1"))),
    "flex_scroll_container_baseline_inside_block_item": case(n(
        ROOT + "align-items:baseline",
        n("display:block;width:60px", n("overflow:hidden;height:20px", leaf(20, 50))), leaf(30, 40))),
    "block_scroll_container_baseline_after_an_empty_block": case(n(
        ROOT + "align-items:baseline",
        n("display:block;width:60px", n("display:block;height:5px"),
          n("overflow:hidden;height:20px;padding-top:3px", leaf(20, 50))), leaf(30, 40))),
    "grid_percent_columns_of_percent_width": case(n(
        "display:block;width:997px", n(G + "width:63.7%;grid-template-columns:33.3% 17.1% auto",
                                       n(), n(), n("height:10px")))),
    "grid_percent_column_in_shrink_to_fit": case(n(
        ROOT, n(ABS + G + "grid-template-columns:50% auto", leaf(40, 10), leaf(60, 10)))),
    "grid_percent_tracks_nested_in_auto_column": case(n(
        G + "width:400px;grid-template-columns:auto 1fr",
        n(G + "grid-template-columns:40% 30%", leaf(50, 10), leaf(30, 10)), n("height:10px"))),
    "grid_percent_rows_of_percent_height_chain": case(n(
        "display:block;width:300px;height:397px", n(G + "height:61.3%;grid-template-rows:33.3% 17.7% auto",
                                                      n(), n(), n("height:10px")))),
    "grid_percent_gap_in_shrink_to_fit": case(n(
        ROOT, n(ABS + G + "grid-template-columns:auto auto;column-gap:10%", leaf(40, 10), leaf(60, 10)))),
    "block_empty_child_between_margins_collapses_through": case(n(
        "display:block;width:300px;padding:1px",
        n("display:block;height:20px;margin-bottom:10px"), n("display:block;margin:20px 0", n("display:block")),
        n("display:block;height:10px;margin-top:15px"))),
    "block_padding_blocks_collapse_through": case(n(
        "display:block;width:300px;padding:1px",
        n("display:block;height:20px;margin-bottom:10px"), n("display:block;margin:20px 0;padding-top:1px"),
        n("display:block;height:10px;margin-top:15px"))),
}

# CSS 2 §8.3.1 and §9.4.2: a line box that holds content exists even with
# no height, so the block around it has in-flow content and its margins do
# not collapse through it; an empty block's do.
LINE_BOXES = {
    "block_zero_height_lines_block_collapse_through": case(n(
        "display:block;width:300px;padding:1px",
        n("display:block;height:20px;margin-bottom:10px"), lines(30, "display:block;margin:20px 0"),
        n("display:block;height:10px;margin-top:15px"))),
    "block_zero_height_lines_keep_the_parents_bottom_margin": case(n(
        "display:block;width:300px;padding:1px",
        n("display:block;margin:10px 0", lines(30, "display:block;margin:25px 0 15px")),
        n("display:block;height:10px"))),
    "block_zero_height_lines_inside_an_empty_block": case(n(
        "display:block;width:300px;padding:1px",
        n("display:block;height:20px;margin-bottom:10px"),
        n("display:block;margin:20px 0", lines(30, "display:block;margin:5px 0")),
        n("display:block;height:10px;margin-top:15px"))),
}
CASES.update(CLASS_VARIATIONS)
CASES.update(LINE_BOXES)
