/*
 * Collects where a requested link target is drawn, one text node per call, in a query the caller
 * keeps between calls. A node contributes only if its row fits, one of its spans matches the
 * target and the rectangle step yields something for that span. The bounds then grow to cover each
 * matching rectangle.
 */
#include "tarn/runtime/queries/link_spans.h"

#include <cmath>

#include "tarn/runtime/tree/retained_node.h"

namespace tarn {
namespace {

// The path's "/" pieces that do not begin with "#", in order.
class PathPieces {
 public:
  explicit PathPieces(std::string_view path) : rest_(path) {}

  std::optional<std::string_view> next() {
    // No value marks the end, while an empty view is still a piece to hand out: "a/" gives "a" and
    // then an empty piece.
    while (rest_) {
      const std::size_t slash = rest_->find('/');
      const std::string_view piece = rest_->substr(0, slash);
      rest_ =
          slash == std::string_view::npos ? std::nullopt : std::optional(rest_->substr(slash + 1));
      if (piece.empty() || piece.front() != '#') return piece;
    }
    return std::nullopt;
  }

 private:
  std::optional<std::string_view> rest_;
};

float smaller(float so_far, float edge) {
  // A NaN held so far gives way to the new edge, and a NaN edge never replaces a number because
  // the comparison is false.
  return std::isnan(so_far) || edge < so_far ? edge : so_far;
}
float larger(float so_far, float edge) {
  return std::isnan(so_far) || edge > so_far ? edge : so_far;
}

void cover(std::optional<std::array<float, 4>>& bounds, const std::array<float, 4>& r) {
  if (!bounds) {
    bounds = r;
    return;
  }
  auto& b = *bounds;
  b = {smaller(b[0], r[0]), smaller(b[1], r[1]), larger(b[2], r[2]), larger(b[3], r[3])};
}

void gather(LinkQuery& query, std::uint32_t n) {
  const RetainedNode& node = query.nodes[n];
  if (!node.text || node.span_names.empty()) return;
  if (query.row_of) {
    if (const std::optional<std::uint32_t> row = query.row_of(n)) {
      // A node that belongs to no row passes whatever the row key is. For one in a row the keys
      // must be equal, and two absent keys are.
      if (query.nodes[*row].key != query.row_key) return;
    }
  }
  std::vector<bool> flagged(node.span_names.size(), false);
  bool any = false;
  for (std::size_t i = 0; i < node.span_names.size(); ++i) {
    const std::optional<std::string>& target = node.span_names[i];
    flagged[i] = target && link_target_matches(query.target, *target, node.path);
    any = any || flagged[i];
  }
  if (!any || !query.run_rects) return;
  for (const RunRect& r : query.run_rects(n)) {
    // The size test comes first because it guards the index into the flags.
    if (r.run >= flagged.size() || !flagged[r.run]) continue;
    // Set only once a rectangle exists, so a matching run without one leaves the query unfound.
    // Later nodes extend the bounds but not the index.
    if (!query.found) {
      query.found = true;
      query.index = n;
    }
    cover(query.bounds, r.rect);
  }
}

}  // namespace

bool link_target_matches(std::string_view requested, std::string_view run_target,
                         std::string_view node_path) {
  if (requested == run_target) return true;
  if (requested.size() <= run_target.size() || !requested.ends_with(run_target)) return false;
  // For "app/main/doc" and the run target "doc" this is 12 - 3 - 1 = 8, the slash before "doc",
  // and the prefix is "app/main". The strict size test above keeps the subtraction from wrapping.
  const std::size_t slash = requested.size() - run_target.size() - 1;
  if (requested[slash] != '/') return false;
  PathPieces path(node_path);
  std::string_view prefix = requested.substr(0, slash);
  while (true) {
    const std::size_t end = prefix.find('/');
    const std::optional<std::string_view> piece = path.next();
    if (!piece || *piece != prefix.substr(0, end)) return false;
    // The prefix is used up, and the path may go on: "app/#2/main/row" fits "app/main".
    if (end == std::string_view::npos) return true;
    prefix.remove_prefix(end + 1);
  }
}

void link_spans_of(LinkQuery& query, std::uint32_t node) {
  gather(query, node);
}

void link_hit_at(LinkQuery& query, std::uint32_t node) {
  gather(query, node);
}

}  // namespace tarn
