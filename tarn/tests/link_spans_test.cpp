/*
 * Checks how text runs that carry a link's name are matched against a requested target and joined
 * into one rectangle. A LinkQuery gets the tree's nodes and a callback for run rectangles, then is
 * handed to link_spans_of or link_hit_at node by node. Matches build up in the query itself, in
 * found, index and bounds, so a query passed on to the next node keeps what earlier ones gave it.
 */
#include <gtest/gtest.h>

#include "tarn/runtime/queries/link_spans.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

TEST(LinkSpans, TargetMatching) {
  struct Case {
    std::string_view requested, run_target, path;
    bool matches;
  };
  // Steps such as #2 are passed over, and the keys before the run's name must start at the path's
  // first key: help/docs matches under help/#2/body, body/docs does not match under help/body.
  const Case cases[] = {
      {"docs", "docs", "a/#0/b", true},
      {"help/docs", "docs", "help/#2/body", true},
      {"help/body/docs", "docs", "help/#2/body/#0", true},
      {"body/docs", "docs", "help/body", false},
      {"help/docs", "docs", "#0/help", true},
      {"xdocs", "docs", "x", false},
      {"help/docs", "docs", "", false},
      {"docs", "help/docs", "help", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(link_target_matches(c.requested, c.run_target, c.path), c.matches)
        << c.requested << " " << c.path;
}

struct TextTree {
  std::uint32_t text_node(std::optional<std::uint32_t> parent, std::string key,
                          std::vector<std::optional<std::string>> runs) {
    const std::uint32_t i = test::add_node(*rt, parent, std::move(key));
    rt->tree.nodes[i].text = base::Rc<TextSpec>::make();
    rt->tree.nodes[i].span_names = std::move(runs);
    return i;
  }
  LinkQuery query(std::string target) {
    LinkQuery q;
    q.target = std::move(target);
    q.nodes = rt->tree.nodes;
    // operator[] gives an empty list for a node without rectangles, so any node may be asked. The
    // callback holds this, so the tree must outlive the query.
    q.run_rects = [this](std::uint32_t n) { return rects[n]; };
    return q;
  }
  std::unique_ptr<Runtime> rt = test::make_runtime();
  std::unordered_map<std::uint32_t, std::vector<RunRect>> rects;
};

TEST(LinkSpans, BoundsCoverEveryMatchingRun) {
  TextTree t;
  const std::uint32_t root = test::add_node(*t.rt, std::nullopt, "root");
  const std::uint32_t a = t.text_node(root, "a", {std::nullopt, "docs"});
  const std::uint32_t b = t.text_node(root, "b", {"docs"});
  // The link wraps: two line pieces of run 1.
  t.rects[a] = {{0, {0, 0, 10, 10}}, {1, {50, 0, 90, 10}}, {1, {0, 10, 30, 20}}};
  t.rects[b] = {{0, {5, 100, 40, 110}}};
  LinkQuery q = t.query("docs");
  for (std::uint32_t n = 0; n < t.rt->tree.nodes.size(); ++n)
    link_spans_of(q, n);
  EXPECT_TRUE(q.found);
  EXPECT_EQ(q.index, a);
  // Run 1 of a spans 0,0 to 90,20, and b stretches the bottom to 110. The index stays at a, the
  // first match.
  EXPECT_EQ(q.bounds, (std::array<float, 4>{0, 0, 90, 110}));
}

TEST(LinkSpans, RowsWithAnotherKeyAndNodesWithoutRunsContributeNothing) {
  TextTree t;
  const std::uint32_t list = test::add_node(*t.rt, std::nullopt, "list");
  const std::uint32_t row = test::add_node(*t.rt, list, "row-7");
  const std::uint32_t in_row = t.text_node(row, "label", {"docs"});
  const std::uint32_t plain = test::add_node(*t.rt, std::nullopt, "plain");
  t.rects[in_row] = {{0, {0, 0, 10, 10}}};
  // The node has a rectangle but no span names, so a match here could come only from the
  // rectangle.
  t.rects[plain] = {{0, {0, 0, 10, 10}}};
  LinkQuery q = t.query("docs");
  q.row_key = "row-3";
  q.row_of = [&](std::uint32_t n) { return n == in_row ? std::optional(row) : std::nullopt; };
  link_hit_at(q, in_row);
  link_hit_at(q, plain);
  EXPECT_FALSE(q.found);
  EXPECT_EQ(q.bounds, std::nullopt);
  q.row_key = "row-7";
  link_hit_at(q, in_row);
  EXPECT_TRUE(q.found);
}

}  // namespace
}  // namespace tarn
