// Key-path reads on the history tree: the linear scan of the retained nodes
// against the key path index (built once per tree, as after a commit, and
// counted in every iteration). The peer is the scan itself; no outside
// engine does this work.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/history_tree.h"
#include "tarn/runtime/key_index/key_index.h"
#include "tarn/runtime/runtime.h"

namespace {

// The retained nodes the commit would make of the tree: depth first, each
// path its parent's and the key, or "#n" for the n-th unkeyed child.
void flatten(const tarn::El& el, std::optional<std::uint32_t> parent, std::uint32_t position,
             std::vector<tarn::RetainedNode>& out) {
  tarn::RetainedNode node;
  node.parent = parent;
  const std::string segment = el.key_text ? *el.key_text : "#" + std::to_string(position);
  node.path = parent ? out[*parent].path + "/" + segment : segment;
  node.key = el.key_text;
  out.push_back(std::move(node));
  const auto self = static_cast<std::uint32_t>(out.size() - 1);
  std::uint32_t child_position = 0;
  for (const tarn::El& child : el.children_list)
    flatten(child, self, child_position++, out);
}

struct Tree {
  Tree() {
    const tarn::El root =
        bench::build_history_tree(bench::history_styles(), bench::history_texts());
    flatten(root, std::nullopt, 0, nodes);
    for (const tarn::RetainedNode& node : nodes)
      if (node.key) keyed.push_back(&node);
  }

  // `count` key paths spread over the keyed nodes, each with its parent's
  // key where it has one, as layout reads name them.
  std::vector<std::string> reads(std::size_t count) const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < count; ++i) {
      const tarn::RetainedNode& node = *keyed[(i * 7919) % keyed.size()];
      const tarn::RetainedNode* up = node.parent ? &nodes[*node.parent] : nullptr;
      out.push_back(up && up->key ? *up->key + "/" + *node.key : *node.key);
    }
    return out;
  }

  std::vector<tarn::RetainedNode> nodes;
  std::vector<const tarn::RetainedNode*> keyed;
};

const Tree& tree() {
  static const Tree t;
  return t;
}

void BM_KeyPathLinear(benchmark::State& state) {
  const Tree& t = tree();
  const std::vector<std::string> reads = t.reads(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    for (const std::string& read : reads)
      benchmark::DoNotOptimize(tarn::key_index_first_match(t.nodes, read));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_KeyPathIndexed(benchmark::State& state) {
  const Tree& t = tree();
  const std::vector<std::string> reads = t.reads(static_cast<std::size_t>(state.range(0)));
  tarn::KeyPathIndex index;
  for (auto _ : state) {
    index.build(t.nodes);
    for (const std::string& read : reads)
      benchmark::DoNotOptimize(index.find(t.nodes, read));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_KeyPathLinear)->Arg(8)->Arg(64)->Arg(512);
BENCHMARK(BM_KeyPathIndexed)->Arg(8)->Arg(64)->Arg(512);

}  // namespace

BENCHMARK_MAIN();
