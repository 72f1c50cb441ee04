/*
 * Checks how key paths and the names of text marks lead to nodes of the retained tree. There are
 * two ways to find a node, a linear search over the list and an index built from that list
 * beforehand, and both must give the same first match. The index holds results for one state of
 * the list, so its stamps decide whether it may still be used after a commit.
 */
#include "tarn/runtime/tree/key_index.h"
#include "tarn/el/side_record.h"

#include <gtest/gtest.h>

#include <random>

#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using test::add_node;
using test::make_runtime;

// A node whose path the test writes out whole.
RetainedNode node(std::string path, std::optional<std::string> key) {
  // Path and key are set independently, so a row can pair an escaped path segment with the plain
  // key it stands for.
  RetainedNode n;
  n.path = std::move(path);
  n.key = std::move(key);
  return n;
}

TEST(KeyIndex, FirstMatchCases) {
  struct Case {
    std::vector<RetainedNode> nodes;
    std::string_view key_path;
    std::optional<std::uint32_t> found;
  };
  // A key path matches the end of a node's path, passing over positional segments: "a/b" finds
  // "a/#2/b". Such a segment is no key itself, so "#1" finds nothing. Among equal matches the
  // lowest index wins. A key that contains a slash is one escaped segment in the path, yet is
  // looked up as "a/b".
  const Case cases[] = {
      {{node("root/#0/list/row-7", "row-7")}, "list/row-7", 0u},
      {{node("x/a/row-7", "row-7"), node("y/row-7", "row-7")}, "row-7", 0u},
      {{node("x/b", "b")}, "a/b", std::nullopt},
      {{node("x/b", "b"), node("a/#2/b", "b")}, "a/b", 1u},
      {{node("b", "b")}, "x/a/b", std::nullopt},
      {{node("r/#1", std::nullopt)}, "#1", std::nullopt},
      {{node("r/a%2Fb", "a/b")}, "a/b", 0u},
      {{node("r/x/a%2Fb", "a/b")}, "x/a/b", 0u},
      {{node("r/row", "row"), node("s/row", "row")}, "row", 0u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(key_index_first_match(c.nodes, c.key_path), c.found) << c.key_path;
    KeyPathIndex index;
    index.build(c.nodes);
    EXPECT_EQ(index.find(c.nodes, c.key_path), c.found) << c.key_path;
  }
}

TEST(KeyIndex, SpanNames) {
  // A bare name matches in any node. With a prefix, the whole prefix must match the end of the
  // node's path, so "a/b" fails against the shorter path "b".
  EXPECT_TRUE(span_name_matches("intro", "anything", "intro"));
  EXPECT_TRUE(span_name_matches("doc/intro", "root/#1/doc", "intro"));
  EXPECT_FALSE(span_name_matches("other/intro", "root/doc", "intro"));
  EXPECT_FALSE(span_name_matches("xintro", "root/doc", "intro"));
  EXPECT_FALSE(span_name_matches("a/b/intro", "b", "intro"));
}

// Node paths hold keys escaped; the key path names them as given.
TEST(KeyIndex, SpanNamesCompareEscapedSegments) {
  struct Case {
    std::string_view key_path, node_path;
    bool matches;
  };
  // Escaping turns "#1" into "%231" and "50%" into "50%25". A plain "#1" in a node path is
  // therefore a position, not a key.
  const Case cases[] = {
      {"#1/intro", "root/%231", true},   {"#1/intro", "root/#1", false},
      {"50%/intro", "root/50%25", true}, {"50%/intro", "root/50%", false},
      {"a%2F/intro", "a%252F", true},    {"%23x/intro", "root/%23x", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(span_name_matches(c.key_path, c.node_path, "intro"), c.matches)
        << c.key_path << " in " << c.node_path;
}

// Gives the node a text whose marks carry the names.
void mark(RetainedNode& n, const std::vector<std::optional<std::string>>& names) {
  TextSpec spec;
  for (const std::optional<std::string>& name : names)
    make_writable(spec.extras).marks.push_back(TextMark{name, 0, 1});
  n.text = base::Rc<TextSpec>::make(std::move(spec));
}

TEST(KeyIndex, ResolvePathListsEachNodeOnce) {
  std::vector<RetainedNode> nodes = {node("r", "r"), node("r/doc", "doc"), node("r/doc2", "doc2")};
  mark(nodes[1], {"intro", std::nullopt, "intro"});
  mark(nodes[2], {"intro"});
  KeyPathIndex index;
  index.build(nodes);
  // "doc/intro" also lists doc2, so the part before the name does not narrow this result. Node 1
  // carries the name twice and is still listed once.
  EXPECT_EQ(index.resolve_path("doc/intro"), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(key_index_resolve_path(index, "intro"), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_TRUE(index.resolve_path("outro").empty());
}

// Trees of random shape with keys drawn from a small alphabet, so keys
// repeat and paths share segments; every path of every node and a few
// made-up ones are looked up both ways.
TEST(KeyIndex, IndexedAndLinearAgreeOnGeneratedTrees) {
  // The fixed seed makes each run build the same trees, so a failing round can be repeated.
  std::mt19937 random(7);
  const std::vector<std::string> keys = {"a", "b", "c", "row", "list", "a/b"};
  for (int round = 0; round < 40; ++round) {
    auto rt = make_runtime();
    add_node(*rt, std::nullopt, "root");
    const int count = 2 + static_cast<int>(random() % 60);
    for (int i = 1; i < count; ++i) {
      // The root was added before the loop, so the node count is at least 1 and the remainder is a
      // valid parent.
      const auto parent = static_cast<std::uint32_t>(random() % rt->tree.nodes.size());
      std::optional<std::string> key;
      if (random() % 4 != 0) key = keys[random() % keys.size()];
      add_node(*rt, parent, key, static_cast<std::uint32_t>(random() % 5));
    }
    KeyPathIndex index;
    index.build(rt->tree.nodes);
    std::vector<std::string> probes = {"a/b/c", "zzz", "list/row", "a/a", "root/a"};
    for (const RetainedNode& n : rt->tree.nodes) {
      probes.emplace_back(n.path);
      if (n.key) probes.push_back(*n.key);
    }
    for (const std::string& probe : probes) {
      ASSERT_EQ(index.find(rt->tree.nodes, probe), key_index_first_match(rt->tree.nodes, probe))
          << "round " << round << " probe " << probe;
    }
  }
}

TEST(KeyIndex, StaleAfterACommitOfEqualLength) {
  std::vector<RetainedNode> nodes = {node("a", "a"), node("a/b", "b")};
  KeyPathIndex index;
  index.build(nodes);
  const NodeListStamp first{1, nodes.size(), nodes.data()};
  index.mark_built(first);
  EXPECT_TRUE(index.valid_for(first));
  // Only the first number differs. Length and address are the same as before, so those two alone
  // could not reveal the commit.
  const NodeListStamp next{2, nodes.size(), nodes.data()};
  EXPECT_FALSE(index.valid_for(next));
  // Marking a stamp as seen replaces the one seen before.
  index.mark_seen(next);
  EXPECT_TRUE(index.seen(next));
  EXPECT_FALSE(index.seen(first));
}

}  // namespace
}  // namespace tarn
