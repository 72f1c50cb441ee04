/*
 * Draws a text grid row by row into the display list, keeping each row's shaped texts and finished
 * records in caches that hang off the row. The pixel edges are worked out once per grid; then each
 * row in view gets a key hashed from its box and the paint settings. A matching key copies the
 * stored records, while any other key draws the row afresh and stores what it appended. Both paths
 * add to the same draw counter. The caret comes last and is not cached.
 */
#include "tarn/runtime/paint/content/text_grid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "base/fx_hash.h"
#include "tarn-core/geometry_ops.h"
#include "tarn-text/context.h"
#include "tarn-text/paint/decorations.h"
#include "tarn-text/paint/glyph_record.h"
#include "tarn/runtime/field/field_caret.h"
#include "tarn/runtime/paint/content/edit_overlay.h"
#include "tarn/runtime/paint/content/glyph_colors.h"
#include "tarn/runtime/paint/content/glyph_runs.h"
#include "tarn/runtime/paint/content/text_boxes.h"
#include "tarn/runtime/paint/shape.h"

namespace tarn {

namespace {

// Column and row edges. Lengths in points are put on the 1/64 device pixel
// grid, then on whole device pixels relative to the rounded content corner,
// and then placed at the drawn corner.
struct GridGeometry {
  float scale = 1.0f;
  // The step from the rounded content corner to the drawn corner. With origin and content both at
  // 10.25, dx is 0.25 and column 0 lies at 0.25 + 10 = 10.25, so a grid at a fractional place
  // keeps whole-pixel distances between its edges.
  float dx = 0.0f, dy = 0.0f;
  float fx = 0.0f, fy = 0.0f;  // the content corner in points
  float column_width = 0.0f, row_height = 0.0f;
  float columns = 0.0f;

  GridGeometry(const TextGrid& grid, const TextGridPaint& p)
      : scale(p.device_scale),
        dx(p.origin[0] - std::floor(p.content[0] + 0.5f)),
        dy(p.origin[1] - std::floor(p.content[1] + 0.5f)),
        fx(p.content[0] / p.device_scale),
        fy(p.content[1] / p.device_scale),
        column_width(grid.column_width),
        row_height(grid.row_height),
        columns(grid.column_count) {}

  // At scale 2 a length of 1.3 points becomes round(166.4) / 128 = 1.296875, which `pixel` turns
  // into floor(2.59375 + 0.5) = 3 device pixels.
  [[nodiscard]] float snap(float v) const {
    return std::round(64.0f * scale * v) / (64.0f * scale);
  }
  [[nodiscard]] float pixel(float v) const { return std::floor(snap(v) * scale + 0.5f); }
  // Rounds the whole distance from the corner instead of adding up rounded widths, so errors do
  // not pile up. Columns 7.3 wide at scale 1 have edges at 0, 7, 15, 22 and 29. A column's end is
  // the next one's start, so neighbours meet without a gap.
  [[nodiscard]] float column_x(float c) const { return dx + pixel(c * column_width + fx); }
  [[nodiscard]] float left() const { return column_x(0.0f); }
  // Stays at least one pixel right of the left edge, even for a grid without columns.
  [[nodiscard]] float right() const {
    return dx + std::max(pixel(fx) + 1.0f, pixel(fx + columns * column_width));
  }
  [[nodiscard]] float row_y(float k) const { return dy + pixel(k * row_height + fy); }
  // The width texts are shaped for.
  [[nodiscard]] float shaping_width() const { return columns * column_width * scale; }
  // The grid's width on the 1/64 device pixel grid.
  [[nodiscard]] float snapped_width() const {
    // Not rounded to whole pixels, because head_clip compares it with measured text widths, which
    // are fractional too.
    return (snap(fx + columns * column_width) - snap(fx)) * scale;
  }
};

// `next_top` is the plain edge of the following row and may equal `top` when rows are very low;
// `bottom` then still gives the row one pixel.
struct RowBox {
  float left = 0.0f, top = 0.0f, right = 0.0f, next_top = 0.0f;
  [[nodiscard]] float bottom() const { return std::max(top + 1.0f, next_top); }
};

// Hashes the bit pattern, not the value: 0 and -0 give different keys, which costs no more than a
// needless redraw.
std::uint64_t float_bits(float v) {
  return std::bit_cast<std::uint32_t>(v);
}

// A block of four floats: its count, then its sixteen bytes one at a time.
std::uint64_t add_block(std::uint64_t h, const std::array<float, 4>& block) {
  unsigned char bytes[16];
  std::memcpy(bytes, block.data(), sizeof bytes);
  h = base::fx_add(h, 4);
  for (unsigned char b : bytes)
    h = base::fx_add(h, b);
  return h;
}

// Everything a row's records depend on besides the row itself. The atlas
// generation is part of it: once a page has been recycled, the texel
// positions the records name may hold other glyphs. The fade starts are
// too, since the fade words are packed from them.
std::uint64_t row_key(const TextGridPaint& p, const RowBox& row) {
  // The row's text, runs and styles stay out of the hash, so a row whose content changes needs
  // fresh caches. A new paint setting that alters the records has to be added here, or rows will
  // be copied with the old setting.
  std::uint64_t h = 0;
  h = base::fx_add(h, std::to_underlying(p.text.effective_render_mode()));
  h = base::fx_add(h, p.text.node_draw ? 1 : 0);
  // The node's own render mode is hashed only while its flag is set. The flag goes in first, so a
  // row with the node's mode and one without it feed the hash differently.
  if (p.text.node_draw)
    h = base::fx_add(h, std::to_underlying(p.text.node_render_modes.at(p.node_id)));
  h = base::fx_add(h, p.text.atlas.generation);
  h = add_block(h, {row.left, row.top, row.right, row.bottom()});
  h = add_block(h, {p.clip.x, p.clip.y, p.clip.z, p.clip.w});
  h = add_block(h, p.fade.widths);
  h = add_block(h, p.fade.starts);
  h = base::fx_add(h, float_bits(p.opacity));
  h = base::fx_add(h, float_bits(p.device_scale));
  return base::fx_add(h, p.encode ? 1 : 0);
}

TextDirection grid_text_direction(GridDirection d, bool node_rtl) {
  switch (d) {
    case GridDirection::LeftToRight:
      return TextDirection::LeftToRight;
    case GridDirection::RightToLeft:
      return TextDirection::RightToLeft;
    case GridDirection::FollowNode:
      break;
  }
  return text_direction(node_rtl);
}

TextLayout shape_grid_text(TextContext& text, const std::string& s, const GridTextStyle& style,
                           bool node_rtl, float scale, std::optional<float> max_width) {
  ShapeRequest request;
  request.text = s;
  request.spans = style.spans;
  request.style.font_size = style.font_size;
  request.style.line_height = style.line_height;
  request.scale = scale;
  request.max_width = max_width;
  // Without a width there is nothing to wrap to, so the absent limit also turns wrapping off.
  request.no_wrap = !max_width;
  request.direction = grid_text_direction(style.direction, node_rtl);
  return text.shape(request);
}

void shape_row(const GridRow& row, GridRowCaches& caches, const TextGridPaint& p,
               const GridGeometry& g) {
  const float width = g.shaping_width();
  // Layouts outlive the records: a row that only moved, faded or got another clip is drawn again
  // from the same layouts. Only another device scale or grid width shapes it anew, both compared
  // exactly.
  if (caches.shaped && caches.scale == p.device_scale && caches.width == width) return;
  const std::optional<float> head_width =
      row.style.wrap ? std::optional<float>(width) : std::nullopt;
  caches.head = shape_grid_text(p.text, row.text, row.style, p.rtl, p.device_scale, head_width);
  // The layouts are paired with `row.runs` by index when painting, so the old ones must go before
  // the new ones are appended.
  caches.cells.clear();
  // Runs are shaped without a width whatever their style says about wrapping; only the head text
  // can wrap.
  for (const GridRun& run : row.runs)
    caches.cells.push_back(
        shape_grid_text(p.text, run.text, run.style, p.rtl, p.device_scale, std::nullopt));
  caches.shaped = true;
  caches.scale = p.device_scale;
  caches.width = width;
}

void paint_backgrounds(const GridRow& row, const RowBox& box, const TextGridPaint& p,
                       const GridGeometry& g) {
  for (const GridBackground& span : row.backgrounds) {
    // Tests the alpha that would really be drawn: 0.01 at an opacity of 0.04 gives 0.0004, so no
    // record is made.
    if (span.color.a * p.opacity <= 0.0005f) continue;
    const float x0 = g.column_x(span.first);
    const float x1 = g.column_x(span.end);
    Instance r{};
    // `end` is exclusive, since x1 is the left edge of that column. A span whose two edges round
    // to the same pixel is still drawn one pixel wide.
    r.rect = {x0, box.top, std::max(x0 + 1.0f, x1) - x0, box.bottom() - box.top};
    r.fill = srgb_encode_color(span.color, p.opacity, p.encode);
    r.params = {0.0f, static_cast<float>(InstanceKind::Box), 0.0f, 1.0f};
    r.clip = p.clip;
    r.fade = pack_clip_fade(p.fade, p.clip);
    p.list.instances.push_back(r);
  }
}

// One text of a row, with the atlas area its glyphs cover; `pages` is
// emptied for good once a draw's atlas use cannot be replayed.
struct CellText {
  // Both references borrow from the row and its caches, so the row must not be shaped again while
  // a CellText is in use.
  const GridTextStyle& style;
  const TextLayout& layout;
  float x = 0.0f, y = 0.0f;
  // None leaves only the frame's clip in force.
  std::optional<Vec4> own_clip;
};

// A line height of zero or less stands for the automatic one, and the result is never below the
// font size. It only widens the range of glyphs to prepare and does not place any text.
float grid_line_height(const GridTextStyle& style) {
  const float line =
      style.line_height > 0.0f ? style.line_height : automatic_line_height(style.font_size);
  return std::max(line, style.font_size);
}

void paint_cell_decorations(const TextGridPaint& p, const CellText& t) {
  std::vector<DecorationRect> boxes;
  build_span_decorations(*t.layout, t.style.spans, {}, 0.0f, p.device_scale, {t.x, t.y}, boxes);
  if (boxes.empty()) return;
  // The shift and the reveal keep their defaults, as a cell has neither.
  TextBoxPaint paint;
  paint.opacity = p.opacity;
  paint.encode = p.encode;
  paint.clip = p.clip;
  paint.fade = p.fade;
  push_text_boxes(p.list.instances, boxes, paint);
}

void paint_grid_cell_text(const TextGridPaint& p, const CellText& t,
                          std::optional<std::vector<GlyphPageUse>>& pages) {
  paint_cell_decorations(p, t);
  const Color& c = t.style.color;
  p.text.set_paint_colors(SpanColor{c.r, c.g, c.b, c.a}, t.style.spans);
  // Two line heights and two pixels of slack let glyphs that reach out of their own line into the
  // clip still be prepared. A line height of 16 at scale 2 gives 66; with the clip from 100 to 300
  // and the text at y = 40, the range is -6 to 326, measured from the text's top.
  const float margin = 2.0f * grid_line_height(t.style) * p.device_scale + 2.0f;
  std::vector<GlyphQuad> quads;
  p.text.prepare_layout_glyphs(t.layout, t.x, t.y, 1.0f, false,
                               {.top = p.clip.y - t.y - margin, .bottom = p.clip.w - t.y + margin},
                               quads);
  GlyphColorRules rules;
  rules.content = c;
  rules.opacity = p.opacity;
  rules.encode = p.encode;
  GlyphRunRecords run(t.own_clip.value_or(p.clip), p.fade);
  for (const GlyphQuad& q : quads) {
    // Skipped quads leave no page use and no count behind. That holds for later copies too,
    // because the clip is part of the row's key.
    if (quad_outside_clip(q, p.clip)) continue;
    // One use that cannot be recorded drops the list for the whole row, and later quads then no
    // longer try. The quad itself is still drawn.
    if (pages && !record_page_use(*pages, q)) pages.reset();
    // Counted before the record is built, so a quad that yields no record counts as well.
    ++p.draw_items;
    const Vec4 fill = srgb_encode_color(glyph_item_color(rules, t.style.spans, q.color_index, 0),
                                        p.opacity, p.encode);
    std::optional<Instance> r = glyph_quad_draw_item(q, p.text, p.images, fill, run);
    if (r) p.list.instances.push_back(*r);
  }
}

// A head text wider than the grid by more than half a pixel keeps its
// aligned place and is cut at the grid's edges; otherwise it may run past
// the grid's end edge.
Vec4 head_clip(const TextGridPaint& p, const GridGeometry& g, const RowBox& box, float width,
               bool rtl) {
  // The text has to exceed the shaping width, the fractional width and the whole-pixel width by
  // half a pixel before it is cut, so rounding alone never trims a glyph. In a box from 10 to 110
  // with all three widths at 100, a left-to-right text of 100.3 moves the clip's right edge to
  // 110.3, while one of 120 is cut at 110.
  const float g2 = g.snapped_width();
  const float g3 = box.right - box.left;
  Vec4 own{box.left, box.top, box.right, box.next_top};
  if (!(width > g.shaping_width() + 0.5f && width > std::max(g2, g3) + 0.5f)) {
    if (rtl)
      own.x = std::min(box.left, box.right - std::max(width, g2));
    else
      own.z = std::max(box.right, box.left + std::max(width, g2));
  }
  return intersect(own, p.clip);
}

// `rtl` is the direction the layout came out with, not the node's, and it swaps Start and End.
// With alignment off the text starts at the left edge in either direction. A centred text of 120
// in a box of 100 starts 10 before the box.
float head_x(const GridTextStyle& style, const RowBox& box, float w, bool rtl) {
  if (style.align_off) return box.left;
  switch (style.align) {
    case GridAlign::Start:
      return rtl ? box.right - w : box.left;
    case GridAlign::Center:
      return box.left + (box.right - box.left - w) * 0.5f;
    case GridAlign::End:
      return rtl ? box.left : box.right - w;
  }
  return box.left;
}

void paint_head(const GridRow& row, const GridRowCaches& caches, const TextGridPaint& p,
                const GridGeometry& g, const RowBox& box,
                std::optional<std::vector<GlyphPageUse>>& pages) {
  if (!caches.head) return;
  const textlayout::Layout& layout = **caches.head;
  // Rounds the width up to the 1/64 grid. Taking 0.001 off first keeps float noise from adding a
  // step: 50.0005 becomes 3200 / 64 = 50. The clip below gets the unrounded width.
  const float w = std::max(std::ceil((layout.width - 0.001f) * 64.0f) / 64.0f, 0.0f);
  const CellText t{.style = row.style,
                   .layout = *caches.head,
                   .x = head_x(row.style, box, w, layout.rtl),
                   .y = box.top,
                   .own_clip = head_clip(p, g, box, layout.width, layout.rtl)};
  paint_grid_cell_text(p, t, pages);
}

void paint_cells(const GridRow& row, const GridRowCaches& caches, const TextGridPaint& p,
                 const GridGeometry& g, const RowBox& box,
                 std::optional<std::vector<GlyphPageUse>>& pages) {
  const std::size_t n = std::min(row.runs.size(), caches.cells.size());
  for (std::size_t i = 0; i < n; ++i) {
    // A run is not cut where the next one starts: with no clip of its own, a long text runs on
    // across the following columns.
    const CellText t{.style = row.runs[i].style,
                     .layout = caches.cells[i],
                     .x = g.column_x(row.runs[i].column),
                     .y = box.top,
                     .own_clip = std::nullopt};
    paint_grid_cell_text(p, t, pages);
  }
}

void paint_row_shape(const GridRow& row, const TextGridPaint& p, const RowBox& box) {
  if (!row.shape) return;
  // Drawn after the texts and so on top of them, with the shape's lengths in points and its zero
  // at the row's top-left corner.
  paint_shape(p.list, (*row.shape)->items,
              {.offset = {box.left, box.top},
               .scale = {p.device_scale, p.device_scale},
               .stroke_width_scale = p.device_scale},
              p.opacity, p.encode, p.clip, p.fade);
}

void draw_row(const GridRow& row, GridRowCaches& caches, const TextGridPaint& p,
              const GridGeometry& g, const RowBox& box, std::uint64_t key) {
  // Marks where the row's records begin. Until they are copied below, the painting steps may only
  // append to the list and must append nothing that belongs to another row.
  const std::size_t first = p.list.instances.size();
  const std::uint64_t items_before = p.draw_items;
  shape_row(row, caches, p, g);
  paint_backgrounds(row, box, p, g);
  std::optional<std::vector<GlyphPageUse>> pages{std::in_place};
  paint_head(row, caches, p, g, box, pages);
  paint_cells(row, caches, p, g, box, pages);
  paint_row_shape(row, p, box);
  caches.key = key;
  caches.instances.assign(p.list.instances.begin() + static_cast<std::ptrdiff_t>(first),
                          p.list.instances.end());
  caches.pages = pages ? std::move(*pages) : std::vector<GlyphPageUse>{};
  // Stored as a difference, so that a copied row adds the same amount to a later frame's counter.
  caches.draw_items = p.draw_items - items_before;
}

void replay_row(const GridRowCaches& caches, const TextGridPaint& p) {
  p.list.instances.insert(p.list.instances.end(), caches.instances.begin(), caches.instances.end());
  // No glyphs are prepared on this path, so the atlas has to be told here that their areas are in
  // use this frame.
  for (const GlyphPageUse& use : caches.pages)
    p.text.atlas.mark_page_used(use.page, use.area);
  p.draw_items += caches.draw_items;
}

// A shown caret is a bar at the left of its column, in the colour of its
// row's text, as a field draws its caret: the middle 0.8 of the row, whole
// device pixels, the caret's width rounded. It is drawn after the rows, so
// a row copied from its last drawing carries no caret of an earlier frame.
void paint_grid_caret(const TextGrid& grid, const TextGridPaint& p, const GridGeometry& g) {
  // A caret on a row past the last one is not drawn. The column is not checked: a caret just after
  // the last column sits at the grid's end.
  if (!grid.caret || !grid.caret->shown || grid.caret->row >= grid.rows.size()) return;
  const auto k = static_cast<float>(grid.caret->row);
  const RowBox box{g.left(), g.row_y(k), g.right(), g.row_y(k + 1.0f)};
  // A row 20 pixels high gives an inset of 2 and a bar of 16; one of 17 also gives 2 and a bar of
  // 13.
  const float inset = std::round((box.bottom() - box.top) * 0.1f);
  const float top = box.top + inset;
  const float height = std::max(1.0f, box.bottom() - inset - top);
  if (top > p.clip.w || top + height < p.clip.y) return;
  const float width = std::max(1.0f, std::round(kCaretWidth * p.device_scale));
  const Vec4 bar{g.column_x(grid.caret->column), top, width, height};
  push_caret(p.list, bar, grid.rows[grid.caret->row]->style.color,
             {.opacity = p.opacity, .srgb_encode = p.encode}, p.clip,
             pack_clip_fade(p.fade, p.clip));
}

}  // namespace

void paint_text_grid(const TextGrid& grid, const TextGridPaint& p) {
  const GridGeometry g(grid, p);
  // Has to be set before the first row_key, which reads it, and is cleared at the end so that it
  // does not carry over to text drawn after the grid.
  p.text.node_draw = p.text.id_map_lookup(p.node_id);
  for (std::size_t k = 0; k < grid.rows.size(); ++k) {
    const RowBox box{g.left(), g.row_y(static_cast<float>(k)), g.right(),
                     g.row_y(static_cast<float>(k + 1))};
    // Rows that only touch the clip's edge are kept. Rows out of view keep their caches untouched,
    // so one that scrolls back under an equal key can be copied.
    if (box.top > p.clip.w || box.next_top < p.clip.y) continue;
    const GridRow& row = *grid.rows[k];
    if (!row.caches.caches) row.caches.caches = std::make_shared<GridRowCaches>();
    GridRowCaches& caches = *row.caches.caches;
    const std::uint64_t key = row_key(p, box);
    // A row never drawn has no key, and an empty optional equals no number, so it always goes on
    // to draw_row.
    if (caches.key == key) {
      replay_row(caches, p);
      continue;
    }
    draw_row(row, caches, p, g, box, key);
  }
  paint_grid_caret(grid, p, g);
  p.text.node_draw = false;
}

}  // namespace tarn
