// One Tab press on the history tree with every row's button focusable: the
// Tab order is rebuilt on every press (one pass over the nodes, a filter,
// a stable sort; nothing kept between presses), then the next stop taken.
// The peer is the same press on a tree a tenth the size: the work should
// grow with the nodes, not faster. Beside it, the lookup of the focused
// element every key makes several times, by a walk of the list (the peer)
// and through the tree's path and id tables.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bench/history_tree.h"
#include "bench/ratio_reporter.h"
#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/input/navigate.h"
#include "tarn/runtime/tree/retained_node.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace {

// A row's last cell is its button.
constexpr std::uint32_t kButtonCell = 4;

// The retained nodes the commit makes of the tree, every one laid out, the
// buttons focusable.
void flatten(const tarn::El& el, std::optional<std::uint32_t> parent, std::uint32_t position,
             bool in_row, std::vector<tarn::RetainedNode>& out) {
  tarn::RetainedNode node;
  node.parent = parent;
  const std::string segment = el.key_text ? *el.key_text : "#" + std::to_string(position);
  node.path = parent ? std::string(out[*parent].path) + "/" + segment : segment;
  node.key = el.key_text;
  node.size = tarn::Point{10.0f, 10.0f};
  if (in_row && position == kButtonCell) {
    tarn::Semantics semantics;
    semantics.behaviour_mut().focusable = 1;
    node.semantics = base::Rc<tarn::Semantics>::make(std::move(semantics));
  }
  out.push_back(std::move(node));
  const auto self = static_cast<std::uint32_t>(out.size() - 1);
  std::uint32_t child_position = 0;
  for (const tarn::El& child : el.children_list)
    flatten(child, self, child_position++, el.key_text.has_value(), out);
}

std::vector<tarn::RetainedNode> tree(int rows) {
  std::vector<tarn::RetainedNode> nodes;
  flatten(bench::build_history_tree(bench::history_styles(), bench::history_texts(rows)),
          std::nullopt, 0, false, nodes);
  return nodes;
}

// Tab from the middle row's button.
void BM_TabPress(benchmark::State& state) {
  const std::vector<tarn::RetainedNode> nodes = tree(static_cast<int>(state.range(0)));
  const std::vector<std::uint32_t> first = tarn::tab_sequence(nodes, std::nullopt, std::nullopt);
  const std::uint32_t focused = first.at(first.size() / 2);
  for (auto _ : state) {
    const std::vector<std::uint32_t> sequence = tarn::tab_sequence(nodes, focused, std::nullopt);
    benchmark::DoNotOptimize(tarn::next_tab_stop(sequence, focused, false));
  }
  state.counters["nodes"] = static_cast<double>(nodes.size());
}
BENCHMARK(BM_TabPress)->Arg(90)->Arg(909)->Unit(benchmark::kMicrosecond);

// The tree as a commit files it, focus on the last row's button.
struct FocusedTree {
  tarn::RetainedTree tree;
  tarn::FocusRecord focus;

  explicit FocusedTree(int rows) {
    tree.nodes = ::tree(rows);
    for (std::uint32_t i = 0; i < tree.nodes.size(); ++i) {
      tree.nodes[i].node_id = i + 1;
      tree.node_ids.try_set(i + 1, i);
      tree.path_ids.try_emplace(tree.nodes[i].path, i + 1);
    }
    const std::vector<std::uint32_t> stops = tarn::tab_sequence(tree.nodes, std::nullopt, {});
    focus.focused_key = std::string(tree.nodes[stops.back()].path);
  }
};

void BM_FocusedElementWalk(benchmark::State& state) {
  const FocusedTree t(static_cast<int>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(tarn::focused_element(t.tree.nodes, t.focus));
}
BENCHMARK(BM_FocusedElementWalk)->Arg(90)->Arg(909);

void BM_FocusedElementTables(benchmark::State& state) {
  const FocusedTree t(static_cast<int>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(tarn::focused_element(t.tree, t.focus));
}
BENCHMARK(BM_FocusedElementTables)->Arg(90)->Arg(909);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double small = reporter.time_of("BM_TabPress/90");
  const double large = reporter.time_of("BM_TabPress/909");
  std::printf("10k nodes against 1k: %.1fx\n", large / small);
  benchmark::Shutdown();
  return 0;
}
