/*
 * Turns a long text field into a container node plus one node per line piece, so that only the
 * lines in the visible range and the caret's line are described. long_field_pieces maps the clip
 * into layout units, gathers the pieces that fall inside, and adds the caret's line when the field
 * is focused and no gathered piece holds the caret. long_field_nodes then wraps those pieces in
 * nodes. Pieces are measured in display offsets, where a composition stands in place of the
 * selection, while author ids and character entries are converted back to the field's own text.
 * Both kinds of shaped text, a paragraph list or a single layout, pass through the same
 * ParagraphView.
 */
#include "tarn/runtime/a11y/a11y_long_field.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <variant>

#include "base/utf8.h"
#include "platform/textlayout/layout.h"
#include "tarn-edit/edit_buffer.h"
#include "tarn-text/paragraphs/queries.h"
#include "tarn/runtime/a11y/a11y_inputs.h"
#include "tarn/runtime/a11y/a11y_node.h"
#include "tarn/runtime/a11y/stamp_hash.h"
#include "tarn/runtime/field/caret_offset.h"
#include "tarn/runtime/field/field_scroll.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/tree/retained_node.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

namespace {

// The pointer borrows from the node's semantics, so it is valid only while the node keeps them.
// Null means the node is not an edit field.
const EditField* long_field_edit(const RetainedNode& node) {
  const Semantics* s = node_semantics(node);
  return s && s->edit_field ? &*s->edit_field : nullptr;
}

// Null means the text was shaped as one layout; callers then read the TextLayout alternative of
// the variant.
const ParagraphList* list_of(const MeasuredText& shaped) {
  const auto* list = std::get_if<SharedParagraphs>(&shaped);
  return list ? &**list : nullptr;
}

ParagraphView paragraph_view(const Paragraph& p, std::uint64_t index) {
  return {.marks = &p.marks,
          .start = p.start,
          .end = p.end,
          .index = index,
          .layout = p.layout.get(),
          .top = p.top,
          .height = p.height,
          .direction = p.direction,
          .laid_out = p.laid_out};
}

// Wraps a lone layout as one paragraph covering the whole text. The `single` mark matters later:
// such a view gets no line break entry and no empty-paragraph piece.
ParagraphView single_view(const textlayout::Layout& layout, std::string_view text) {
  return {.start = 0,
          .end = text.size(),
          .layout = &layout,
          .top = 0.0f,
          .height = layout.height,
          .direction = static_cast<std::uint8_t>(layout.rtl ? 1 : 0),
          .single = true};
}

// The number that changes whenever the field's text is shaped anew.
std::uint64_t text_identity(const RetainedNode& node) {
  // The address of the shaped object serves as the identity, and 0 stands for text that has not
  // been shaped.
  if (!node.measured_text) return 0;
  if (const ParagraphList* list = list_of(*node.measured_text)) {
    return reinterpret_cast<std::uintptr_t>(list);
  }
  return reinterpret_cast<std::uintptr_t>(std::get<TextLayout>(*node.measured_text).get());
}

// The caret's affinity as the pieces read it: only a collapsed caret in a
// focused field leans upstream.
bool caret_leans_up(const EditBuffer& b) {
  return b.focused && b.anchor == b.head && b.caret_upstream;
}

// The selection a composition replaces, on character boundaries.
struct Replaced {
  std::uint64_t lo = 0;
  std::uint64_t hi = 0;
  std::uint64_t m = 0;  // the composition's length
};

Replaced replaced_by_composition(const EditBuffer& b) {
  const std::string_view text = b.text.view();
  // Clamps an offset to the text, then steps back to the start of the character it falls in. With
  // a two-byte character at bytes 1 and 2, offset 2 becomes 1.
  const auto boundary = [&](std::uint64_t o) {
    o = std::min<std::uint64_t>(o, text.size());
    while (o > 0 && !base::is_utf8_boundary(text, o))
      --o;
    return o;
  };
  const std::uint64_t a = boundary(b.anchor);
  const std::uint64_t h = boundary(b.head);
  // The anchor may lie after the head, so the two are ordered here; the code below relies on lo <=
  // hi when it subtracts.
  return {std::min(a, h), std::max(a, h), b.composition ? b.composition->text.size() : 0};
}

// Display offsets to the field's own text, for the author ids.
struct DisplayToText {
  std::optional<Replaced> composing;
  std::uint64_t length = 0;

  // Say the text has 20 bytes, the selection is [5, 8) and the composition has 4 bytes. Start 3
  // lies before it and stays 3, start 7 lies inside and becomes 8, and start 12 lies after and
  // becomes 12 + 8 - 5 - 4 = 11. Past the composition s is at least lo + m, so the unsigned
  // subtraction cannot wrap.
  [[nodiscard]] std::uint64_t start(std::uint64_t s) const {
    if (!composing) return std::min(s, length);
    const auto [lo, hi, m] = *composing;
    if (s <= lo) return std::min(s, length);
    if (s < lo + m) return std::min(hi, length);
    return std::min(s + hi - lo - m, length);
  }
  [[nodiscard]] std::uint64_t end(std::uint64_t e) const {
    if (!composing) return std::min(e, length);
    const auto [lo, hi, m] = *composing;
    if (e < lo) return std::min(e, length);
    if (e < lo + m) return std::min(hi, length);
    return std::min(e + hi - lo - m, length);
  }
};

// The entries of a piece with the composition's characters replaced by
// the selection it stands for, spread over the composition's width.
class CompositionRemap {
 public:
  // Keeps a reference to the piece and a view of the text, so both must outlive this object.
  // piece_node uses it as a temporary within one statement.
  CompositionRemap(const A11yTextRun& piece, const Replaced& r, std::uint64_t caret,
                   std::string_view real_text)
      : piece_(piece),
        r_(r),
        c_(caret),
        real_(real_text),
        rtl_(piece.direction == atspi::TextDirection::RightToLeft) {}

  // Walks the piece's characters by display offset. Those before the composition are copied, those
  // inside only widen the measured extent, and the replaced text is emitted once, either ahead of
  // the first character after the composition or at the end of the piece.
  void apply(A11yTextRun& out) {
    std::uint64_t o = piece_.start;
    for (std::size_t i = 0; i < piece_.char_lengths.size(); ++i) {
      const std::uint64_t e = o + piece_.char_lengths[i];
      const float x = piece_.char_positions[i];
      const float w = piece_.char_widths[i];
      if (e <= r_.lo) {
        keep(out, i);
      } else if (o >= r_.lo + r_.m) {
        emit(out);
        keep(out, i);
      } else {
        widen(o, e, x, w);
      }
      o = e;
    }
    emit(out);
  }

 private:
  void keep(A11yTextRun& out, std::size_t i) const {
    out.char_lengths.push_back(piece_.char_lengths[i]);
    out.char_positions.push_back(piece_.char_positions[i]);
    out.char_widths.push_back(piece_.char_widths[i]);
  }

  // Collects the composition's horizontal extent and the caret's x. The caret takes a character's
  // leading edge when it is at or before it, its middle when it falls within it, and its trailing
  // edge when it is past it. For a character at x 10 with width 8 these are 10, 14 and 18 left to
  // right; right to left swaps the edges.
  void widen(std::uint64_t o, std::uint64_t e, float x, float w) {
    const float right = x + std::max(w, 0.0f);
    x_min_ = x_min_ ? std::min(*x_min_, x) : x;
    x_max_ = x_max_ ? std::max(*x_max_, right) : right;
    if (c_ <= o && !caret_x_) {
      caret_x_ = rtl_ ? x + w : x;
    } else if (o < c_ && c_ < e) {
      caret_x_ = x + w / 2;
    } else if (c_ >= e) {
      caret_x_ = rtl_ ? x : x + w;
    }
  }

  void emit(A11yTextRun& out) {
    // apply calls this for each character after the composition and again after the loop, so the
    // flag keeps the replaced text from being added twice.
    if (emitted_) return;
    emitted_ = true;
    const float x_min = x_min_.value_or(rtl_ ? piece_.width : 0.0f);
    const float x_max = x_max_.value_or(x_min);
    // The composition began on an earlier line, whose piece carries the replaced characters.
    // Repeating them here would count them twice, so this piece gets at most one zero-length entry
    // at the caret.
    if (r_.lo < piece_.start) {
      if (c_ >= piece_.start && c_ <= r_.lo + r_.m) push_empty(out, caret_x_.value_or(x_min));
    } else if (r_.hi > r_.lo) {
      // The selected characters are laid over the width the composition takes up on this line,
      // because they have no positions of their own in the shaped text.
      push_char_entries(out, real_, r_.lo, r_.hi, x_min, std::max(x_max - x_min, 0.0f));
    } else {
      push_empty(out, caret_x_.value_or(rtl_ ? x_min : x_max));
    }
  }

  static void push_empty(A11yTextRun& out, float x) {
    out.char_lengths.push_back(0);
    out.char_positions.push_back(x);
    out.char_widths.push_back(0.0f);
  }

  const A11yTextRun& piece_;
  Replaced r_;
  std::uint64_t c_ = 0;
  std::string_view real_;
  bool rtl_ = false;
  std::optional<float> x_min_;
  std::optional<float> x_max_;
  std::optional<float> caret_x_;
  bool emitted_ = false;
};

// Whether a piece already holds the caret at display offset `c`.
bool holds_caret(const A11yTextRun& p, std::uint64_t c, std::string_view text) {
  // Ranges are half open, so a caret between two pieces belongs to the later one. An empty piece
  // holds just its own offset.
  if (p.start <= c && c < p.end) return true;
  if (p.start == p.end && p.end == c) return true;
  // At the very end of the text no half-open range contains the caret, so the last piece takes it:
  // with "ab", piece [0, 2) holds 2. After "ab\n" the caret at 3 is on the empty line that
  // follows, so piece [0, 3) does not hold it.
  return c >= text.size() && c == p.end && p.end != p.start &&
         (text.empty() || !text.ends_with('\n'));
}

// Keeps the pieces in text order, which the container's child order follows. A piece with the same
// start as another goes after it.
void insert_by_start(std::vector<A11yTextRun>& pieces, A11yTextRun piece) {
  auto at =
      std::upper_bound(pieces.begin(), pieces.end(), piece.start,
                       [](std::uint64_t start, const A11yTextRun& p) { return start < p.start; });
  pieces.insert(at, std::move(piece));
}

// The piece of the line the caret stands on, when it can be made.
std::optional<A11yTextRun> caret_line_piece(const MeasuredText& shaped, std::string_view text,
                                            const TextOrigin& origin, std::uint64_t c,
                                            bool upstream) {
  const ParagraphList* list = list_of(shaped);
  if (list && list->paragraphs.empty()) return std::nullopt;
  const textlayout::Layout* single = list ? nullptr : std::get<TextLayout>(shaped).get();
  const ParagraphView v =
      list ? paragraphs_locate_offset(TextRef{list, nullptr}, c) : single_view(*single, text);
  if (!v.layout) return std::nullopt;
  const auto& lines = v.layout->lines;
  if (v.single && lines.empty()) return std::nullopt;
  // A paragraph without text or lines has no line to look up. paragraph_pieces makes its empty
  // piece, with the break if there is one, and the limit of 1 keeps it to a single piece.
  if (!v.single && (v.end <= v.start || lines.empty())) {
    std::vector<A11yTextRun> one;
    paragraph_pieces(v, text, origin, std::nullopt, 1, one);
    if (one.empty()) return std::nullopt;
    return std::move(one.front());
  }
  const std::uint64_t lc = display_offset(v, c);
  // At a soft wrap the same offset ends one line and starts the next. If a line ends at 10 and the
  // caret is at 10, an upstream caret picks that line and a downstream caret picks the one after.
  auto it = std::find_if(lines.begin(), lines.end(), [&](const textlayout::Line& line) {
    return upstream ? line.text.end >= lc : line.text.end > lc;
  });
  // A downstream caret at the end of the last line matches no line above, because no line ends
  // beyond it, so the last line is taken. The lines are known not to be empty here.
  if (it == lines.end()) it = lines.end() - 1;
  auto piece = line_piece(v, *v.layout, *it, text, origin);
  if (!piece) return std::nullopt;
  // This path calls line_piece directly rather than paragraph_pieces, so the paragraph's break has
  // to be added here. It is a zero-width entry at the line's trailing edge, and `end` grows with
  // it so that the lengths still match the byte range.
  if (!v.single && it + 1 == lines.end()) {
    if (const std::uint64_t brk = line_break_length(text, v.end); brk > 0) {
      piece->char_lengths.push_back(static_cast<std::uint8_t>(brk));
      piece->char_positions.push_back(
          piece->direction == atspi::TextDirection::RightToLeft ? 0.0f : piece->width);
      piece->char_widths.push_back(0.0f);
      piece->end += brk;
    }
  }
  return piece;
}

// How tall the field's content is, in layout units.
float content_height(const RetainedNode& node, float scale) {
  const TextSpec& spec = **node.text;
  const float line =
      spec.style.line_height > 0.0f ? spec.style.line_height : 1.25f * spec.style.size;
  float shaped = 0.0f;
  if (const ParagraphList* list = list_of(*node.measured_text)) {
    shaped = list->total_height;
  } else {
    shaped = std::get<TextLayout>(*node.measured_text)->height;
  }
  float h = line * scale;
  // A shaped height that is infinite or NaN is ignored, leaving one line's height.
  if (std::isfinite(shaped)) h = std::max(h, shaped);
  return std::round(h * 64.0f) / 64.0f;
}

// The visible range, in the field's layout units; none when nothing of
// the field shows. The clip is where the window shows; the scroll shift
// says how far the content has moved up under it.
std::optional<PieceFilter> visible_range(const A11yPlacement& p, const TextOrigin& origin,
                                         float height) {
  const float clip_top = p.clip_top + p.scroll_y;
  const float clip_bottom = p.clip_bottom + p.scroll_y;
  // With a clip of 100 to 300, scroll_y 50, origin.y 20 and k 2, the range is (150 - 20) * 2 = 260
  // to (350 - 20) * 2 = 660.
  float top = (clip_top - origin.y) * origin.k;
  float bottom = (clip_bottom - origin.y) * origin.k;
  // The comparisons are written negated so that a NaN in the clip or the origin counts as nothing
  // visible instead of slipping through.
  if (!(clip_top < clip_bottom) || !(bottom >= 0.0f) || !(top <= height)) return std::nullopt;
  top = std::max(top, 0.0f);
  return PieceFilter{top, std::max(bottom, top)};
}

void visible_pieces(const MeasuredText& shaped, std::string_view text, const TextOrigin& origin,
                    const PieceFilter& filter, std::vector<A11yTextRun>& pieces) {
  const ParagraphList* list = list_of(shaped);
  if (!list) {
    const textlayout::Layout& layout = *std::get<TextLayout>(shaped);
    paragraph_pieces(single_view(layout, text), text, origin, filter, kMaxLinePieces, pieces);
    return;
  }
  const auto& ps = list->paragraphs;
  // The binary search needs paragraph bottoms in ascending order. It skips straight to the first
  // paragraph reaching the range, so the cost does not grow with all the text above it.
  auto first = std::partition_point(
      ps.begin(), ps.end(), [&](const Paragraph& p) { return p.top + p.height < filter.top; });
  for (auto it = first; it != ps.end() && it->top <= filter.bottom; ++it) {
    if (pieces.size() >= kMaxLinePieces) break;
    // A paragraph not yet laid out has no lines to give. The walk goes on past it, since later
    // paragraphs in the range may be laid out.
    if (!it->laid_out) continue;
    paragraph_pieces(paragraph_view(*it, static_cast<std::uint64_t>(it - ps.begin())), text, origin,
                     filter, kMaxLinePieces, pieces);
  }
}

atspi::Node piece_node(const A11yTextRun& piece, const DisplayToText& to_text,
                       const EditBuffer& buffer, const A11yPlacement& placement) {
  atspi::Node n;
  n.role = A11yRole::GenericContainer;
  n.class_name = std::string(kLineClass);
  n.author_id = line_piece_author_id(to_text.start(piece.start), to_text.end(piece.end));
  n.text_direction = piece.direction;
  const double dx = placement.offset_x;
  const double dy = placement.offset_y;
  n.bounds = atspi::Rect{snap_to_32nd(dx + piece.x), snap_to_32nd(dy + piece.y),
                         snap_to_32nd(piece.x + piece.width + dx),
                         snap_to_32nd(piece.height + piece.y + dy)};
  const auto& r = to_text.composing;
  // Only a piece that overlaps the composition needs its entries rewritten; the others match the
  // field's own text character for character.
  if (r && piece.start < r->lo + r->m && piece.end > r->lo) {
    const Composition& comp = *buffer.composition;
    // The caret inside the composition is the end of its cursor range, clamped to the
    // composition's length; without a cursor it is the composition's end.
    const std::uint64_t inside =
        comp.cursor ? std::min<std::uint64_t>(comp.cursor->second, r->m) : r->m;
    A11yTextRun remapped;
    CompositionRemap(piece, *r, r->lo + inside, buffer.text.view()).apply(remapped);
    n.char_lengths = std::move(remapped.char_lengths);
    n.char_positions = std::move(remapped.char_positions);
    n.char_widths = std::move(remapped.char_widths);
  } else {
    n.char_lengths = piece.char_lengths;
    n.char_positions = piece.char_positions;
    n.char_widths = piece.char_widths;
  }
  return n;
}

}  // namespace

// A secure field is ruled out before any length test, so it never takes this path however long it
// is. A field also counts as long when the shaped text differs in length from the display text, or
// when its layout does not cover all of it.
bool is_long_field(const RetainedNode& node) {
  const EditField* field = long_field_edit(node);
  if (!node.text || !field || !node.measured_text) return false;
  const EditBuffer& b = field->display_buffer;
  if (b.secure) return false;
  const TextSpec& spec = **node.text;
  if (const ParagraphList* list = list_of(*node.measured_text); list && list->lazy) return true;
  if (b.text.view().size() > kMaxRunText || spec.text.size() > kMaxRunText) return true;
  if (display_text_len(node) != spec.text.size()) return true;
  const TextCoverage coverage = layout_text_coverage(*node.measured_text, spec.text);
  return !coverage.covers || coverage.length != spec.text.size();
}

std::optional<std::uint64_t> display_text_len(const RetainedNode& node) {
  const EditField* field = long_field_edit(node);
  if (!field) {
    if (!node.text) return std::nullopt;
    return (*node.text)->text.size();
  }
  const EditBuffer& b = field->display_buffer;
  if (b.secure) return b.display_text().text.size();
  if (!b.composition) return b.text.view().size();
  const Replaced r = replaced_by_composition(b);
  // With 20 bytes of text, 3 of them selected and a composition of 4, the result is 4 + 20 - 3 =
  // 21.
  return r.m + b.text.view().size() - (r.hi - r.lo);
}

// Anything that moves, reshapes or selects the pieces has to be hashed here, or pieces from an
// earlier state would be kept. The text itself enters through its identity and sizes rather than
// its bytes, which keeps the stamp cheap for long text.
std::uint64_t long_field_stamp(const A11yInputs& in, std::uint32_t index,
                               const A11yPlacement& placement) {
  const RetainedNode& e = in.tree.nodes[index];
  StampHash h;
  h.add(text_identity(e)).add(std::uint64_t{e.text ? (*e.text)->text.size() : 0});
  for (float v : e.laid_rect)
    h.add(v);
  // The scroll shift moves the pieces as well as the window onto them.
  h.add(placement.clip_top).add(placement.clip_bottom);
  h.add(placement.offset_x).add(placement.offset_y).add(placement.scroll_x).add(placement.scroll_y);
  h.add(in.metrics.scale_factor).add(e.scale);
  if (in.field_scroll && in.field_scroll->holds(e.path.view())) {
    h.add(in.field_scroll->last(e.path.view()));
  }
  if (const EditField* field = long_field_edit(e)) {
    const EditBuffer& b = field->display_buffer;
    h.add(b.focused).add(b.anchor).add(b.head).add(caret_leans_up(b));
    h.add(std::uint64_t{b.text.view().size()}).add(b.composition.has_value());
    if (b.composition) {
      const Composition& c = *b.composition;
      h.add(c.cursor.has_value());
      if (c.cursor) h.add(c.cursor->first).add(c.cursor->second);
      h.add(std::uint64_t{c.text.size()});
    }
  }
  return h.value();
}

std::vector<A11yTextRun> long_field_pieces(const A11yInputs& in, std::uint32_t index,
                                           const A11yPlacement& placement) {
  std::vector<A11yTextRun> pieces;
  const RetainedNode& e = in.tree.nodes[index];
  const EditField* field = long_field_edit(e);
  if (!field || !e.text || !e.measured_text) return pieces;
  const std::string_view text = (*e.text)->text;
  const MeasuredText& shaped = *e.measured_text;
  const TextOrigin origin = text_origin(e, in.metrics.scale_factor, in.field_scroll);
  const float height = content_height(e, in.metrics.scale_factor);
  if (auto filter = visible_range(placement, origin, height)) {
    visible_pieces(shaped, text, origin, *filter, pieces);
  }
  const EditBuffer& b = field->display_buffer;
  // Without focus there is no caret line to add. A list already at the limit is returned as it is,
  // so the caret's piece never pushes it past kMaxLinePieces.
  if (!b.focused || pieces.size() >= kMaxLinePieces) return pieces;
  const std::uint64_t c = std::min<std::uint64_t>(caret_display_offset(b, text), text.size());
  if (std::any_of(pieces.begin(), pieces.end(),
                  [&](const A11yTextRun& p) { return holds_caret(p, c, text); })) {
    return pieces;
  }
  // Reached when the caret's line is scrolled out of the range or its paragraph gave no piece;
  // nothing is added if that line cannot be made either.
  if (auto piece = caret_line_piece(shaped, text, origin, c, b.caret_upstream)) {
    insert_by_start(pieces, std::move(*piece));
  }
  return pieces;
}

std::vector<std::pair<std::uint64_t, atspi::Node>> long_field_nodes(
    const A11yInputs& in, std::uint32_t index, const A11yPlacement& placement) {
  const RetainedNode& e = in.tree.nodes[index];
  const std::uint64_t element_id = element_node_id(e.node_id);
  atspi::Node container;
  container.role = A11yRole::GenericContainer;
  container.class_name = std::string(kLinesClass);
  std::vector<std::pair<std::uint64_t, atspi::Node>> out;
  const EditField* field = long_field_edit(e);
  // Without an edit field the result is still a container, but with no author id and no children.
  if (!field) {
    out.emplace_back(long_field_container_id(element_id), std::move(container));
    return out;
  }
  const EditBuffer& b = field->display_buffer;
  container.author_id = long_field_author_id(text_identity(e), caret_leans_up(b));
  const DisplayToText to_text{
      b.composition ? std::optional(replaced_by_composition(b)) : std::nullopt,
      b.text.view().size()};
  std::vector<A11yTextRun> pieces = long_field_pieces(in, index, placement);
  if (pieces.size() > kMaxLinePieces) pieces.resize(kMaxLinePieces);
  out.reserve(pieces.size() + 1);
  // Reserves the first slot so the container comes before its pieces. The finished container is
  // moved in after the loop, once its child list is complete.
  out.emplace_back(long_field_container_id(element_id), atspi::Node{});
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const std::uint64_t id = element_id + std::min<std::uint64_t>(k + 1, kMaxTextRuns);
    container.children.push_back(id);
    out.emplace_back(id, piece_node(pieces[k], to_text, b, placement));
  }
  out.front().second = std::move(container);
  return out;
}

// `limit` counts everything already in `pieces`, not just this paragraph's share, so one vector
// can be filled across many calls.
void paragraph_pieces(const ParagraphView& p, std::string_view text, const TextOrigin& origin,
                      std::optional<PieceFilter> filter, std::size_t limit,
                      std::vector<A11yTextRun>& pieces) {
  if (pieces.size() >= limit || !p.layout) return;
  const std::size_t before = pieces.size();
  const auto& lines = p.layout->lines;
  const bool empty = !p.single && p.end <= p.start;
  // True only once the paragraph's final line has a piece. If the walk stops earlier, at the
  // range's bottom, at the limit or at a line that gives no piece, the break is left off, since
  // the last piece added is not where the paragraph ends.
  bool reached_last = false;
  if (!empty) {
    auto it = lines.begin();
    if (filter && !lines.empty()) {
      it = std::partition_point(lines.begin(), lines.end(), [&](const textlayout::Line& line) {
        return line.metrics.bottom + p.top < filter->top;
      });
    }
    for (; it != lines.end() && pieces.size() < limit; ++it) {
      if (filter && it->metrics.top + p.top > filter->bottom) break;
      auto piece = line_piece(p, *p.layout, *it, text, origin);
      if (!piece) break;
      pieces.push_back(std::move(*piece));
      reached_last = it + 1 == lines.end();
    }
  }
  // A blank paragraph in a list still gets a piece, so that its line can hold the caret and carry
  // the break. The range test is repeated here because no line was tested above.
  if (!p.single && (empty || lines.empty()) && pieces.size() == before &&
      (!filter || (p.top <= filter->bottom && p.top + p.height >= filter->top))) {
    pieces.push_back(empty_paragraph_run(p, origin));
    reached_last = true;
  }
  append_line_break(p, text, before, reached_last, pieces);
}

void append_line_break(const ParagraphView& p, std::string_view text, std::size_t before,
                       bool last_line, std::vector<A11yTextRun>& pieces) {
  if (!last_line || p.single) return;
  const std::uint64_t brk = line_break_length(text, p.end);
  if (brk == 0) return;
  const bool ends_in_cr = p.end > p.start && p.end <= text.size() && text[p.end - 1] == '\r';
  // When the paragraph's text ends in a carriage return, its last piece can be an empty one
  // sitting at p.end. That piece is dropped so the break joins the line before it. At least two
  // pieces from this paragraph are required, so one remains to take the break.
  if (ends_in_cr && pieces.size() >= before + 2 && pieces.back().start == p.end &&
      pieces.back().end == p.end) {
    pieces.pop_back();
  }
  // Nothing was added for this paragraph, so the last piece belongs to an earlier one and must not
  // receive this break.
  if (pieces.size() <= before) return;
  A11yTextRun& last = pieces.back();
  last.char_lengths.push_back(static_cast<std::uint8_t>(brk));
  last.char_positions.push_back(last.direction == atspi::TextDirection::RightToLeft ? 0.0f
                                                                                    : last.width);
  last.char_widths.push_back(0.0f);
  last.end += brk;
}

std::string long_field_author_id(std::uint64_t identity, bool upstream) {
  // A 64-bit value needs at most 16 hex digits and a terminator, so 24 bytes suffice. Identity 255
  // with an upstream caret gives "ff:1".
  char hex[24];
  std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(identity));
  return std::string(hex) + (upstream ? ":1" : ":0");
}

std::string line_piece_author_id(std::uint64_t start, std::uint64_t end) {
  return std::to_string(start) + ":" + std::to_string(end);
}

}  // namespace tarn
