#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarn {

struct RetainedNode;

// One rectangle of a run of a node's text: the run's index and its bounds
// (min x, min y, max x, max y).
struct RunRect {
  std::size_t run = 0;
  std::array<float, 4> rect{};
};

// Where a link target is drawn, filled by walking text nodes. The caller
// supplies the selection code's run-rectangle step (scale 1, the node's
// origin; nothing for nodes it excludes) and, for nodes of virtual-list
// rows, the row node.
struct LinkQuery {
  std::string target;
  std::optional<std::string> row_key;
  std::span<const RetainedNode> nodes;
  std::function<std::vector<RunRect>(std::uint32_t node)> run_rects;
  std::function<std::optional<std::uint32_t>(std::uint32_t node)> row_of;

  bool found = false;
  std::uint32_t index = 0;  // the first node with a matching run
  std::optional<std::array<float, 4>> bounds;
};

// Whether a run's link target answers the requested one: equal, or the
// request's last "/" piece is the run's target and its earlier pieces are,
// in order, the node path's leading pieces that do not begin with "#".
[[nodiscard]] bool link_target_matches(std::string_view requested, std::string_view run_target,
                                       std::string_view node_path);

// Adds the node's runs that carry the query's target to its result. The
// node's runs are its span names, one link target (or none) per run.
void link_spans_of(LinkQuery& query, std::uint32_t node);
// The same walk for a reveal of a link target.
void link_hit_at(LinkQuery& query, std::uint32_t node);

}  // namespace tarn
