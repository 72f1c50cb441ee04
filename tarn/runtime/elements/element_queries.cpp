/*
 * Finds the element under a query's point and hands its path and key to the query's callback.
 * query_answer walks the paint order from its end and returns the first node that passes the
 * visibility, exit, hit and key tests. answer_element_queries drains the context's queries once
 * and moves those asked by the callbacks to the pending context.
 */
#include "tarn/runtime/elements/element_queries.h"

#include <utility>

#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/key_index/key_paths.h"
#include "tarn/runtime/paint/exit_cache.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/states/handler_cx.h"

namespace tarn {

std::optional<std::uint32_t> query_answer(const HitCx& hit, const ElementQuery& query) {
  const RetainedTree& tree = hit.tree;
  const PaintState& paint = hit.paint;
  std::optional<std::uint32_t> keyed;
  if (query.key) {
    for (std::uint32_t i = 0; i < tree.nodes.size() && !keyed; ++i)
      if (key_path_matches(*query.key, tree.nodes[i].path, tree.nodes[i].key)) keyed = i;
    // A key that matches no node means no answer, not a search of the whole tree.
    if (!keyed) return std::nullopt;
  }
  const auto inside_keyed = [&](std::uint32_t e) {
    // The climb starts at the element itself, so the keyed element is its own match. It reads
    // `keyed` unchecked; candidate calls it only when a key was found.
    for (std::optional<std::uint32_t> at = e; at && *at < tree.nodes.size();
         at = tree.nodes[*at].parent)
      if (*at == *keyed) return true;
    return false;
  };
  const auto usable = [&](std::uint32_t e) {
    if (e >= paint.painted.size() || e >= tree.nodes.size()) return false;
    // Written as a negated comparison so that a NaN opacity counts as invisible too.
    if (query.include_invisible == 0 && !(paint.painted[e].opacity > 0.0f)) return false;
    return !node_in_exit(tree, hit.motion, paint, e) &&
           hit_test_point(hit, e, Point{query.x, query.y});
  };
  const auto candidate = [&](std::uint32_t e) -> bool {
    return usable(e) && (!keyed || inside_keyed(e));
  };
  if (tree.paint_order.empty()) {
    // With no paint order, later nodes count as higher. The test reads the index before the
    // decrement, so node 0 is visited and the unsigned counter ends the loop there.
    for (std::uint32_t e = static_cast<std::uint32_t>(tree.nodes.size()); e-- > 0;)
      if (candidate(e)) return e;
    return std::nullopt;
  }
  for (auto it = tree.paint_order.rbegin(); it != tree.paint_order.rend(); ++it)
    if (candidate(*it)) return *it;
  return std::nullopt;
}

namespace {

void answer_one_query(const ElementQueryCx& records, AppHooks& hooks, ElementQuery& query,
                      HandlerCx& cx) {
  const RetainedTree& tree = records.hit.tree;
  std::optional<ElementAnswer> answer;
  if (const std::optional<std::uint32_t> index = query_answer(records.hit, query)) {
    answer = ElementAnswer{std::string(tree.nodes[*index].path), tree.nodes[*index].key};
  }
  if (!query.reply->callback) return;
  // Taken out and cleared before the call, so a reply runs at most once.
  auto callback = std::move(*query.reply->callback);
  query.reply->callback.reset();
  callback(hooks.state_handle(), answer, cx);
  records.dirty = 1;
}

}  // namespace

void answer_element_queries(const ElementQueryCx& records, AppHooks& hooks, HandlerCx& cx) {
  // The queue is emptied before the loop because a callback receives the same context and may add
  // queries to it while the loop runs.
  for (ElementQuery& query : std::exchange(cx.queries, {}))
    answer_one_query(records, hooks, query, cx);
  for (ElementQuery& query : std::exchange(cx.queries, {}))
    records.pending.queries.push_back(std::move(query));
}

}  // namespace tarn
