/*
 * Answers questions about the retained tree: which node lies at a point, optionally below a keyed
 * node, and which node a path pattern names. For a point query the answer is worked out first,
 * then the reply's callback is taken out and run, and the commit is marked dirty. Queries that
 * those callbacks add are not answered in the same pass but moved to the pending list.
 */
#include <algorithm>

#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/key_index/key_paths.h"
#include "tarn/runtime/names.h"
#include "tarn/runtime/paint/clear_color.h"
#include "tarn/runtime/runtime.h"

namespace tarn {
namespace {

bool is_index_segment(std::string_view segment) {
  // "#12" is positional; a bare "#" and "#a" are ordinary segments.
  return segment.size() > 1 && segment.front() == '#' &&
         std::ranges::all_of(segment.substr(1), [](char c) { return c >= '0' && c <= '9'; });
}

// The pattern's segments against the last segments of the path, from the
// back, passing over positional segments of the path.
bool trailing_segments_match(std::string_view pattern, std::string_view path) {
  // With pattern "list/row" and path "app/list/#3/row", "row" matches, "#3" is passed over, and
  // "list" matches and uses up the pattern, so "app" is never looked at.
  while (true) {
    const std::size_t ps = pattern.rfind('/');
    const std::string_view wanted = ps == std::string_view::npos ? pattern : pattern.substr(ps + 1);
    std::string_view have;
    do {
      if (path.empty()) return false;
      const std::size_t s = path.rfind('/');
      have = s == std::string_view::npos ? path : path.substr(s + 1);
      path = s == std::string_view::npos ? std::string_view() : path.substr(0, s);
    } while (is_index_segment(have));
    // A positional segment in the pattern cannot match here, because those of the path were just
    // skipped; such patterns depend on the earlier tests.
    if (have != wanted) return false;
    if (ps == std::string_view::npos) return true;
    pattern = pattern.substr(0, ps);
  }
}

bool path_matches_pattern(std::string_view pattern, const RetainedNode& node) {
  if (node.path == pattern) return true;
  if (key_path_matches(pattern, node.path, node.key)) return true;
  if (pattern.find('/') == std::string_view::npos) return false;
  // The added slash makes the suffix start at a segment border: "b/c" fits "a/b/c" but not
  // "a/xb/c".
  const std::string suffix = "/" + std::string(pattern);
  return node.path.ends_with(suffix) || trailing_segments_match(pattern, node.path);
}

// An empty scope matches every path.
bool scope_matches(std::string_view scope, std::string_view path) {
  return scope.empty() || path == scope || path.starts_with(std::string(scope) + "/");
}

}  // namespace

std::optional<std::uint32_t> Runtime::query_answer(const ElementQuery& query) const {
  std::optional<std::uint32_t> keyed;
  if (query.key) {
    // The first match in tree order is used. A key that matches no node ends the query without an
    // answer instead of widening it to the whole tree.
    for (std::uint32_t i = 0; i < tree.nodes.size() && !keyed; ++i)
      if (key_path_matches(*query.key, tree.nodes[i].path, tree.nodes[i].key)) keyed = i;
    if (!keyed) return std::nullopt;
  }
  // The keyed node counts as inside itself, so it can be the answer too.
  const auto inside_keyed = [&](std::uint32_t e) {
    for (std::optional<std::uint32_t> at = e; at && *at < tree.nodes.size();
         at = tree.nodes[*at].parent)
      if (*at == *keyed) return true;
    return false;
  };
  const auto usable = [&](std::uint32_t e) {
    if (e >= paint.painted.size() || e >= tree.nodes.size()) return false;
    // The negated comparison also turns away an opacity that is NaN.
    if (query.include_invisible == 0 && !(paint.painted[e].opacity > 0.0f)) return false;
    return !node_in_exit(e) && tarn::hit_test_point(hit_records(*this), e, Point{query.x, query.y});
  };
  const auto candidate = [&](std::uint32_t e) -> bool {
    return usable(e) && (!keyed || inside_keyed(e));
  };
  // Without a paint order, the nodes are tried from the highest index down; with one, from the
  // last painted back, so the topmost hit wins.
  if (tree.paint_order.empty()) {
    for (std::uint32_t e = static_cast<std::uint32_t>(tree.nodes.size()); e-- > 0;)
      if (candidate(e)) return e;
    return std::nullopt;
  }
  for (auto it = tree.paint_order.rbegin(); it != tree.paint_order.rend(); ++it)
    if (candidate(*it)) return *it;
  return std::nullopt;
}

void Runtime::answer_one_query(AppHooks& hooks, ElementQuery& query, HandlerCx& cx) {
  std::optional<ElementAnswer> answer;
  if (const std::optional<std::uint32_t> index = query_answer(query)) {
    answer = ElementAnswer{tree.nodes[*index].path, tree.nodes[*index].key};
  }
  if (!query.reply->callback) return;
  // Moved out and cleared before the call, so the reply runs at most once even if the callback
  // reaches it again.
  auto callback = std::move(*query.reply->callback);
  query.reply->callback.reset();
  callback(hooks.state_handle(), answer, cx);
  commit.dirty = 1;
}

void Runtime::answer_element_queries(AppHooks& hooks, HandlerCx& cx) {
  // Taking the list out first lets callbacks append to cx.queries without disturbing this loop;
  // the second exchange collects what they added.
  for (ElementQuery& query : std::exchange(cx.queries, {}))
    answer_one_query(hooks, query, cx);
  for (ElementQuery& query : std::exchange(cx.queries, {}))
    pending.queries.push_back(std::move(query));
}

Runtime::FoundNode Runtime::find_node_by_path(std::string_view scope,
                                              std::string_view pattern) const {
  if (pattern.empty()) return FoundNode{false, 0};
  for (std::uint32_t i = 0; i < tree.nodes.size(); ++i) {
    const RetainedNode& node = tree.nodes[i];
    if (!path_matches_pattern(pattern, node) || node_in_exit(i) || !present_with_ancestors(i)) {
      continue;
    }
    // The scope is held against the parent's path: scope "a/b" admits the node "a/b/c" but not
    // "a/b" itself, whose parent is "a". A node without a parent passes under any scope.
    if (!node.parent || scope_matches(scope, tree.nodes[*node.parent].path))
      return FoundNode{true, i};
  }
  // Read the flag before the index: a miss carries the node count, which is out of range, and an
  // empty pattern carries 0.
  return FoundNode{false, static_cast<std::uint32_t>(tree.nodes.size())};
}

std::optional<bool> Runtime::frame_background_is_dark() const {
  return tarn::frame_background_is_dark(metrics, tree, motion);
}

}  // namespace tarn
