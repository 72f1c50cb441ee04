/*
 * Turns the stored hover, press and focus state of a node's links into the records its text is
 * painted with. hovered_link looks the state up by the node's path. link_paint_records then picks
 * one style per active link, drops links with nothing to draw and moves byte ranges onto the
 * displayed text with elided_offset.
 */
#include "tarn/runtime/paint/content/links.h"

#include <fmt/format.h>

#include "base/fatal.h"
#include "tarn/el/text_queries.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

namespace {

// A border width by itself does not count, so a style that sets nothing else is treated like no
// style.
bool sets_a_color(const LinkStyle& s) {
  return s.text_color || s.background || s.border || s.underline;
}

const LinkStyle* hover_or(const std::optional<LinkStyle>& first, const TextLink& link) {
  if (first) return &*first;
  return link.hover_style ? &*link.hover_style : nullptr;
}

// The colour of the style run that covers `offset` and sets one.
std::optional<Color> run_color_at(std::span<const TextSpan> runs, std::uint32_t offset) {
  for (const TextSpan& r : runs) {
    if (r.color && r.start <= offset && offset < r.end)
      return Color{r.color->r, r.color->g, r.color->b, r.color->a};
  }
  return std::nullopt;
}

float box_padding_over(std::span<const TextSpan> runs, const TextLink& link) {
  for (const TextSpan& r : runs) {
    if (r.background && r.start < link.end && link.start < r.end) return r.background_padding;
  }
  return 2.0f;
}

}  // namespace

HoveredLinks hovered_link(const PaintCx& px, std::uint32_t node) {
  if (node >= px.tree.nodes.size())
    base::fatal(fmt::format("index out of bounds: node {} of {}", node, px.tree.nodes.size()));
  for (const ShownLinks& shown : px.paint.content.shown_links)
    if (shown.path == px.tree.nodes[node].path) return shown.links;
  return {};
}

// With a cut from 10 to 20, offset 25 becomes 25 - 20 + 10 + 3 = 18, the 3 being the bytes of the
// ellipsis. Offset 15 becomes 13 as a start and 10 as an end.
std::uint32_t elided_offset(std::uint32_t offset, const std::optional<ByteRange>& cut, bool end) {
  if (!cut || offset < cut->start) return offset;
  if (offset >= cut->end) return offset - cut->end + cut->start + 3;
  return end ? cut->start : cut->start + 3;
}

std::vector<LinkPaint> link_paint_records(std::span<const TextLink> links,
                                          const HoveredLinks& state, std::span<const TextSpan> runs,
                                          const Color& text_color,
                                          const std::optional<ByteRange>& cut) {
  std::vector<LinkPaint> records;
  for (std::uint32_t i = 0; i < links.size(); ++i) {
    const TextLink& link = links[i];
    const LinkStyle* style = nullptr;
    bool focused = false;
    // One state counts per link: a pressed link that is also focused takes this branch and gets no
    // fallback underline.
    if (state.pressed == i) {
      style = hover_or(link.pressed_style, link);
    } else if (state.hovered == i) {
      style = link.hover_style ? &*link.hover_style : nullptr;
    } else if (state.focused == i) {
      style = hover_or(link.focus_style, link);
      focused = true;
    } else {
      continue;
    }
    LinkPaint r;
    if (style && sets_a_color(*style)) {
      r.text_color = style->text_color;
      r.background = style->background;
      r.border = style->border;
      r.border_width = style->border_width;
      r.underline = style->underline;
    } else if (focused) {
      r.underline = run_color_at(runs, link.start).value_or(text_color);
    } else {
      continue;
    }
    r.start = elided_offset(link.start, cut, false);
    // A link wholly inside the cut has its start mapped past its end, 13 against 10 for a cut
    // starting at 10; the max makes that range empty instead of reversed.
    r.end = std::max(elided_offset(link.end, cut, true), r.start);
    r.box_padding = box_padding_over(runs, link);
    r.has_decorations = has_decoration_runs(runs);
    records.push_back(r);
  }
  return records;
}

}  // namespace tarn
