/*
 * Chooses new line widths for paragraphs that end in one short word. Each paragraph is first
 * tested for being worth the work; then its last lines are laid end to end as pieces on one axis,
 * the places where a line may start become candidates, and a shortest-path search picks the
 * cheapest set of breaks. The result is only a list of overrides: the layout is read, not changed,
 * and must be broken already.
 */
#include "tarn-text/layout/pretty.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/textlayout/breaks.h"
#include "platform/textlayout/queries.h"

namespace tarn {

namespace {

using textlayout::BreakReason;
using textlayout::Layout;
using textlayout::Line;

struct Piece {
  uint64_t index = 0;
  float x = 0;
  float width = 0;
  bool whitespace = false;
};

struct Candidate {
  uint64_t position = 0;
  float start_x = 0;
  float end_x = 0;
  float penalty = 0;
};

// Break opportunities of a stretch of the text, as absolute offsets.
std::vector<uint64_t> opportunities(std::string_view text, uint64_t start, uint64_t end) {
  std::vector<uint64_t> out;
  std::string_view part = text.substr(start, end - start);
  std::vector<textlayout::BreakAfter> breaks = textlayout::line_break_opportunities(part, {});
  for (size_t i = 0; i + 1 < breaks.size(); ++i) {
    if (breaks[i] == textlayout::BreakAfter::Allowed) out.push_back(start + i + 1);
  }
  return out;
}

bool paragraph_is_skipped(const Layout& layout, std::string_view text, size_t first, size_t last,
                          float w) {
  if (last - first + 1 < 2) return true;
  for (size_t l = first; l <= last; ++l) {
    const Line& line = layout.lines[l];
    if (line.break_reason == BreakReason::Emergency) return true;
    for (uint32_t i = line.items.start; i < line.items.end; ++i) {
      const textlayout::LineItem& item = layout.line_items[i];
      if (item.kind == textlayout::LineItem::Kind::Run && layout.runs[item.index].rtl())
        return true;
    }
  }
  const Line& end = layout.lines[last];
  // At a width of 600 a last line of 200 or more is long enough to leave alone.
  if (end.advance - end.trailing_whitespace >= w / 3) return true;
  std::string_view last_text = text.substr(end.text.start, end.text.size());
  for (std::string_view isolate : {"\u2066", "\u2067", "\u2068", "\u2069"}) {
    if (last_text.find(isolate) != std::string_view::npos) return true;
  }
  uint64_t content_end = std::min<uint64_t>(end.trailing_start, end.text.end);
  return !opportunities(text, end.text.start, content_end).empty();
}

std::vector<Piece> pieces_of(const Layout& layout, size_t first, size_t last) {
  std::vector<Piece> pieces;
  // Not reset for each line, so distances stay valid when a break moves.
  float x = 0;
  for (size_t l = first; l <= last; ++l) {
    const Line& line = layout.lines[l];
    for (uint32_t i = line.items.start; i < line.items.end; ++i) {
      const textlayout::LineItem& item = layout.line_items[i];
      if (item.kind == textlayout::LineItem::Kind::InlineBox) {
        const textlayout::InlineBox& box = layout.inline_boxes[item.index];
        pieces.push_back({box.index, x, box.width, false});
        x += box.width;
        continue;
      }
      for (uint32_t c = item.clusters.start; c < item.clusters.end; ++c) {
        const textlayout::Cluster& cluster = layout.clusters[c];
        pieces.push_back({cluster.text.start, x, cluster.advance, cluster.whitespace});
        x += cluster.advance;
      }
    }
  }
  return pieces;
}

// The end of the last non-whitespace piece before index `before`.
float content_end_before(const std::vector<Piece>& pieces, size_t before) {
  for (size_t i = before; i-- > 0;) {
    if (!pieces[i].whitespace) return pieces[i].x + pieces[i].width;
  }
  return 0;
}

void rebalance(const Layout& layout, std::string_view text, size_t paragraph,
               size_t first_line_of_paragraph, size_t first, size_t last, float s, float scale,
               float w, std::vector<LineWidth>& out) {
  const Line& end_line = layout.lines[last];
  uint64_t a = layout.lines[first].text.start;
  uint64_t z = std::min<uint64_t>(end_line.trailing_start, end_line.text.end);
  std::vector<Piece> pieces = pieces_of(layout, first, last);
  std::vector<Candidate> candidates = {{a, 0, 0, 0}};
  for (uint64_t j : opportunities(text, a, z)) {
    size_t k = 0;
    while (k < pieces.size() && pieces[k].index < j)
      ++k;
    // An offset that starts no piece, such as one inside a cluster, has no x and cannot be used.
    if (k == pieces.size() || pieces[k].index != j) continue;
    candidates.push_back({j, pieces[k].x, content_end_before(pieces, k), 0});
  }
  float e = content_end_before(pieces, pieces.size());
  if (candidates.size() < 4) return;
  // The last break would leave the final word alone. Its penalty counts once in its own chain and
  // four times in the final line's cost, 50000 in all. It must be set before the end of the text
  // joins the candidates.
  candidates.back().penalty = 10000;
  candidates.push_back({z, e, e, 0});
  for (Candidate& c : candidates) {
    c.start_x /= scale;
    c.end_x /= scale;
  }
  double v = w / scale, limit = v + 1.0 / 64;
  struct Chain {
    size_t previous = 0;
    double cost = 0;
    size_t lines = 0;
  };
  std::vector<Chain> chain(candidates.size());
  size_t final_index = candidates.size() - 1;
  for (size_t l = 1; l < candidates.size(); ++l) {
    double best = std::numeric_limits<double>::infinity();
    size_t best_m = 0;
    for (size_t m = 0; m < l; ++m) {
      bool fits = candidates[l].end_x - candidates[m].start_x <= limit;
      double sigma = candidates[m].start_x - (candidates[l].end_x - limit);
      double cost = chain[m].cost + (!fits              ? 1e12
                                     : l == final_index ? 4.0 * candidates[m].penalty
                                                        : sigma * sigma);
      if (cost <= best) {
        best = cost;
        best_m = m;
      }
    }
    // The term 4 s v is paid once per line, so a chain with more lines must earn it.
    chain[l] = {best_m, best + candidates[l].penalty + 4.0 * s * v, chain[best_m].lines + 1};
  }
  size_t n = last - first + 1;
  // Overrides may not change the number of lines. Past this test the path has n + 1 entries, which
  // makes path[k + 1] valid below.
  if (chain[final_index].lines != n) return;
  std::vector<size_t> path = {final_index};
  while (path.back() != 0)
    path.push_back(chain[path.back()].previous);
  std::reverse(path.begin(), path.end());
  bool unchanged = true;
  for (size_t k = 0; k < n; ++k)
    unchanged = unchanged && candidates[path[k]].position == layout.lines[first + k].text.start;
  if (unchanged) return;
  for (size_t k = 0; k < n; ++k) {
    // Back to device pixels, with half a pixel to spare so that rounding does not push the last
    // word out.
    float width = static_cast<float>(
        (candidates[path[k + 1]].end_x - candidates[path[k]].start_x) * scale + 0.5);
    // Counted from the paragraph's first line, as the breaker counts: in a paragraph of six lines
    // the last four are 2 to 5.
    out.push_back({paragraph, first - first_line_of_paragraph + k, width});
  }
}

}  // namespace

std::vector<LineWidth> pretty_line_widths(const Layout& layout, std::string_view text, float s,
                                          float scale, float w) {
  std::vector<LineWidth> out;
  size_t paragraph = 0;
  for (size_t first = 0; first < layout.lines.size();) {
    size_t last = first;
    while (last + 1 < layout.lines.size() &&
           layout.lines[last].break_reason != BreakReason::Explicit)
      ++last;
    if (!paragraph_is_skipped(layout, text, first, last, w)) {
      size_t considered = std::min<size_t>(last - first + 1, 4);
      rebalance(layout, text, paragraph, first, last + 1 - considered, last, s, scale, w, out);
    }
    // Skipped paragraphs count too, to keep step with the numbering in break_block_lines.
    ++paragraph;
    first = last + 1;
  }
  return out;
}

}  // namespace tarn
