/*
 * Answers layout read requests and works out the rectangles a text selection covers. A refresh
 * computes the answers first, compares them with those in the runtime's read table, and writes the
 * table only when something changed or the caller forces it. The nodes come either from the
 * runtime or from a ReadTree passed in, which brings its own selection ranges by path. For the
 * rectangles, source bytes become bytes of the shown text, then device-pixel rectangles of the
 * layout, then points placed in the node's box.
 */
#include "tarn/runtime/selection_reads.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "tarn-text/paragraphs/queries.h"
#include "tarn/runtime/layout_read/layout_read.h"
#include "tarn/runtime/runtime.h"

namespace tarn {
namespace {

constexpr std::uint64_t kEllipsisBytes = 3;
enum class LineAlign : std::uint8_t { Start, Center, End };

// The text layout of a node and how its single line is aligned.
struct PlacedText {
  // Points into the node's measured text without owning it, so a PlacedText must not outlive that
  // text.
  TextRef ref;
  LineAlign align = LineAlign::Start;
  bool rtl = false;
  float width = 0.0f;  // device pixels
};

// Left and Right name sides of the screen and are turned into line ends here: Left in a
// right-to-left text is its End. Justify counts as Start.
LineAlign line_align(textlayout::Alignment alignment, bool rtl) {
  using textlayout::Alignment;
  switch (alignment) {
    case Alignment::Center:
      return LineAlign::Center;
    case Alignment::End:
      return LineAlign::End;
    case Alignment::Left:
      return rtl ? LineAlign::End : LineAlign::Start;
    case Alignment::Right:
      return rtl ? LineAlign::Start : LineAlign::End;
    case Alignment::Start:
    case Alignment::Justify:
      break;
  }
  return LineAlign::Start;
}

// A TextLayout carries its own direction; a paragraph list does not give one here, so the node's
// is used.
PlacedText placed_text(const MeasuredText& measured, bool node_rtl) {
  if (const TextLayout* layout = std::get_if<TextLayout>(&measured)) {
    const textlayout::Layout& l = **layout;
    return PlacedText{{nullptr, &l}, line_align(l.alignment, l.rtl), l.rtl, l.width};
  }
  const ParagraphList& list = *std::get<SharedParagraphs>(measured);
  const auto align = list.alignment == 1   ? LineAlign::Center
                     : list.alignment == 2 ? LineAlign::End
                                           : LineAlign::Start;
  return PlacedText{{&list, nullptr}, align, node_rtl, list.layout_width()};
}

// A bound of the source text in the text the layout shows, where the
// three-byte ellipsis stands for the cut [g, h).
std::uint64_t shown_bound(std::uint64_t p, bool is_end, const ByteRange& cut) {
  // With the cut [10, 50), a bound at 20 becomes 10 as a start and 13 as an end, so a selection
  // touching the cut text covers the whole ellipsis. A bound at 60 becomes 60 - 50 + 10 + 3 = 23.
  if (p < cut.start) return p;
  if (p < cut.end) return is_end ? cut.start + kEllipsisBytes : cut.start;
  return p - cut.end + cut.start + kEllipsisBytes;
}

// The layout's width as the line measures it: 1/64 px steps, in points.
float measured_line_width(float device_width, float scale) {
  // Taking off 0.001 first keeps a width that lies a rounding error above a step from going up a
  // whole step. A device width of 100.3 at scale 2 gives ceil(6419.136) = 6420 steps, 100.3125
  // pixels, 50.15625 points.
  return std::max(std::ceil((device_width - 0.001f) * 64.0f), 0.0f) / 64.0f / scale;
}

Point text_origin(const RetainedNode& node, const Rect& box, const PlacedText& text, float scale) {
  const auto [left, top, right, bottom] = node.insets;
  Point origin{box.x + left, box.y + top};
  const bool wraps = node.text && (*node.text)->wrap != 0;
  // Only unwrapped text is shifted for its alignment; wrapped text starts at the inset corner.
  if (wraps) return origin;
  const float right_edge = box.x + box.width - right;
  const float m = measured_line_width(text.width, scale);
  // True when the line sits at the right edge: End in left-to-right text, Start in right-to-left.
  // Alignment::Left in right-to-left text arrives as End with rtl set, so it stays at the left.
  const bool at_end =
      text.align == LineAlign::End ? !text.rtl : text.align == LineAlign::Start && text.rtl;
  if (text.align == LineAlign::Center) origin.x += (right_edge - origin.x - m) / 2.0f;
  if (at_end) origin.x = right_edge - m;
  return origin;
}

bool answers_differ(const LayoutReadRequest& request, const LayoutAnswer& last,
                    const LayoutAnswer& now) {
  if (last.has_value() != now.has_value()) return true;
  if (!last) return false;
  // A Custom request without a comparison function falls through to the tolerance compare below.
  if (request.mode == ReadCompare::Custom && request.same) return !request.same(*last, *now);
  return !within_half(*last, *now);
}

bool rect_lists_differ(const std::vector<Rect>& a, const std::vector<Rect>& b) {
  if (a.size() != b.size()) return true;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!within_half(a[i], b[i])) return true;
  return false;
}

std::vector<Rect> tree_selection_rects(const Runtime& runtime, const ReadTree& tree) {
  std::vector<Rect> rects;
  for (const PathSelectionRange& range : tree.selection) {
    const auto node = std::ranges::find(tree.nodes, range.path, &RetainedNode::path);
    // A range whose element is not in this tree adds no rectangles; the other ranges still count.
    if (node == tree.nodes.end()) continue;
    const auto index = static_cast<std::uint32_t>(node - tree.nodes.begin());
    node_selection_rects_in(runtime, tree.nodes, index, range.start, range.end, rects);
  }
  return rects;
}

// The answers of one refresh, in request order, and the selection
// rectangles when a request reads them.
struct ReadResults {
  std::vector<LayoutAnswer> answers;
  std::optional<std::vector<Rect>> selection;
};

ReadResults answer_reads(Runtime& runtime, const std::vector<LayoutReadRequest>& requests,
                         const ReadTree* tree) {
  KeyPathIndex fresh;
  const ReadNodes at{tree ? tree->nodes : std::span<const RetainedNode>(runtime.nodes),
                     choose_read_index(runtime, tree, requests.size(), fresh)};
  ReadResults results;
  results.answers.reserve(requests.size());
  for (const LayoutReadRequest& request : requests)
    results.answers.push_back(answer_layout_read_in(runtime, at, request.key));
  const auto reads_selection = [](const LayoutReadRequest& r) {
    return r.key == kSelectionReadKey;
  };
  // The rectangles are worked out at most once per refresh, however many requests read the
  // selection.
  if (std::ranges::any_of(requests, reads_selection))
    results.selection = tree ? tree_selection_rects(runtime, *tree) : runtime.selection_rects();
  return results;
}

// A key answered for the first time, or a table without answers, counts as
// changed.
bool reads_changed(const LayoutReadTable& table, const std::vector<LayoutReadRequest>& requests,
                   const ReadResults& results) {
  if (table.answers.empty()) return true;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const auto last = table.answers.find(requests[i].key);
    if (last == table.answers.end() ||
        answers_differ(requests[i], last->second, results.answers[i]))
      return true;
  }
  // store_reads writes the rectangles in the same call as the answer for the selection key. Once
  // the loop has found that key in the table, there is a stored list to compare with.
  return results.selection && rect_lists_differ(*results.selection, *table.selection_rects);
}

void store_reads(LayoutReadTable& table, const std::vector<LayoutReadRequest>& requests,
                 ReadResults results) {
  if (results.selection)
    table.selection_rects = base::Rc<std::vector<Rect>>::make(std::move(*results.selection));
  // Answers and requests pair up by position. Only the requested keys are written, so answers
  // stored earlier for other keys stay in the table.
  for (std::size_t i = 0; i < requests.size(); ++i)
    table.answers.insert_or_assign(requests[i].key, results.answers[i]);
}

}  // namespace

void node_selection_rects_in(const Runtime& runtime, std::span<const RetainedNode> nodes,
                             std::uint32_t index, std::uint64_t start, std::uint64_t end,
                             std::vector<Rect>& out) {
  const RetainedNode& node = nodes[index];
  if (!node.shaped_text || !node.measured_text || !node.text) return;
  const std::uint64_t length = (*node.text)->text.size();
  // The clamp works on source bytes and so must come before the cut is applied, which changes what
  // the offsets count. A range wholly past the text ends up empty and adds nothing.
  std::uint64_t s = std::min(start, length);
  std::uint64_t e = std::min(end, length);
  if (s >= e) return;
  if (node.text_cut) {
    s = shown_bound(s, false, *node.text_cut);
    e = shown_bound(e, true, *node.text_cut);
  }
  const float scale = runtime.scale_factor;
  const PlacedText text = placed_text(*node.measured_text, node.rtl);
  const Point origin = text_origin(node, node_rect_in(runtime, nodes, index, true), text, scale);
  for (const SelectionRect& r : paragraphs_selection_rects(text.ref, s, e)) {
    // The layout's rectangles are in device pixels relative to the text, while the origin is
    // already in points, so only the former are divided by the scale.
    const auto at = [&](double v) { return static_cast<float>(v) / scale; };
    out.push_back(Rect{at(r.x0) + origin.x, at(r.y0) + origin.y, at(r.x1 - r.x0), at(r.y1 - r.y0)});
  }
}

void Runtime::node_selection_rects(std::uint32_t index, std::uint64_t start, std::uint64_t end,
                                   std::vector<Rect>& out) const {
  node_selection_rects_in(*this, nodes, index, start, end, out);
}

std::vector<SelectionRange> Runtime::selection_ranges() const {
  return {};
}

std::vector<Rect> Runtime::selection_rects() const {
  std::vector<Rect> rects;
  for (const SelectionRange& range : selection_ranges())
    node_selection_rects(range.node, range.start, range.end, rects);
  return rects;
}

bool Runtime::refresh_reads_changed(const std::vector<LayoutReadRequest>* given,
                                    const ReadTree* tree, bool force) {
  const std::vector<LayoutReadRequest>& requests = given ? *given : layout_reads.requests;
  ReadResults results = answer_reads(*this, requests, tree);
  const bool changed = reads_changed(layout_reads, requests, results);
  // The comparison has to come first, since storing overwrites what it compares with and moves the
  // results away. Unchanged answers are not stored, so a slow drift is measured against the last
  // stored answers and shows once its small steps add up. A forced store still returns the
  // comparison's outcome.
  if (changed || force) store_reads(layout_reads, requests, std::move(results));
  return changed;
}

}  // namespace tarn
