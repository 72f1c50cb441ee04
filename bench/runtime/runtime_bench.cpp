// Key-path reads on the history tree: the linear scan of the retained nodes
// against the key path index (built once per tree, as after a commit, and
// counted in every iteration). The peer is the scan itself; no outside
// engine does this work.
//
// The paint's per-node services on the same tree: keep keys, signatures and
// pixel snapping per node, and the virtual lists' row test across lists.
// No outside engine does this work either; read them as ns per node beside
// bench_layout's full layout of the tree.

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "bench/history_tree.h"
#include "tarn/runtime/frame/paint_records.h"
#include "tarn/runtime/frame/scroll_records.h"
#include "tarn/runtime/motion/growth_rows.h"
#include "tarn/runtime/paint/keep/keep.h"
#include "tarn/runtime/paint/pixel_snap.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/scroll/list_scroll.h"
#include "tarn/runtime/tree/key_index.h"

namespace {

// The retained nodes the commit would make of the tree: depth first, each
// path its parent's and the key, or "#n" for the n-th unkeyed child.
void flatten(const tarn::El& el, std::optional<std::uint32_t> parent, std::uint32_t position,
             std::vector<tarn::RetainedNode>& out) {
  tarn::RetainedNode node;
  node.parent = parent;
  const std::string segment = el.key_text ? *el.key_text : "#" + std::to_string(position);
  node.path = parent ? std::string(out[*parent].path) + "/" + segment : segment;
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

// A runtime holding the tree's nodes with ids, paths and keep values.
struct TreeRuntime {
  TreeRuntime() : rt(800, 600, 1, 0, tarn::TextContext::empty()) {
    rt.tree.nodes = tree().nodes;
    for (std::uint32_t i = 0; i < rt.tree.nodes.size(); ++i) {
      rt.tree.nodes[i].node_id = i + 1;
      rt.tree.node_ids.set(i + 1, i);
      rt.tree.path_ids.try_emplace(rt.tree.nodes[i].path, i + 1);
    }
    // The keep values at their frame defaults, as the growth tables give
    // them when no row grows.
    tarn::GrowthPaint growth;
    growth.reset(rt.tree.nodes.size());
    rt.paint.keep.take(growth);
  }
  tarn::Runtime rt;
};

void BM_PaintKeepKeys(benchmark::State& state) {
  TreeRuntime t;
  const auto n = static_cast<std::uint32_t>(t.rt.tree.nodes.size());
  for (auto _ : state) {
    std::uint64_t all = 0;
    for (std::uint32_t i = 0; i < n; ++i)
      all ^= tarn::paint_keep_key(paint_records(t.rt), i);
    benchmark::DoNotOptimize(all);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_PaintSignatures(benchmark::State& state) {
  const std::size_t n = tree().nodes.size();
  const std::array<float, 16> fields{1, 2, 3, 4, 0.5f, 0.5f, 0.5f, 1, 4, 4, 4, 4, 0, 0, 800, 600};
  for (auto _ : state) {
    std::uint64_t all = 0;
    for (std::size_t i = 0; i < n; ++i)
      all ^= tarn::paint_signature(tarn::PaintSignature().add(fields).group(i % 3 == 0).add(i));
    benchmark::DoNotOptimize(all);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}

void BM_PixelSnapRect(benchmark::State& state) {
  const std::size_t n = tree().nodes.size();
  tarn::PixelSnapState snap;
  std::vector<tarn::SnapRecord> previous(n);
  double time = 0.0;
  for (auto _ : state) {
    snap.begin_frame(time += 1.0 / 60.0, {800.0f, 600.0f});
    for (std::size_t i = 0; i < n; ++i) {
      const float y = 10.3f + static_cast<float>(i % 200) * 21.7f;
      const tarn::SnapRects rects{{4.2f, y, 300.6f, y + 20.4f}, {4.2f, y, 300.6f, y + 20.4f}};
      const std::uint64_t m = snap.track_motion(i + 1, rects, {0.0f, 0.0f}, false);
      previous[i] =
          tarn::pixel_snap_rect(snap, i + 1, {}, rects, {0.0f, 0.0f}, m, 1.0f, &previous[i]);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}

// Lists registered under every keyed node's path, each 1,000 rows with its
// window at the top and the scroll offset in the middle.
void BM_ListNeedsRows(benchmark::State& state) {
  TreeRuntime t;
  const auto lists = static_cast<std::size_t>(state.range(0));
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < lists; ++i) {
    const std::string path(tree().keyed[(i * 7919) % tree().keyed.size()]->path);
    tarn::VirtualList& list = t.rt.lists.list_for(path, path);
    list.row_keys.resize(1000);
    list.heights.assign(1000, 24.0f);
    list.viewport = 400.0f;
    list.set_window(0, 50);
    t.rt.scroll.states.state(t.rt.tree.path_ids.find(path).value()).y = 240.0;
    paths.push_back(path);
  }
  const tarn::ScrollCx records = tarn::scroll_records(t.rt);
  for (auto _ : state) {
    std::size_t needing = 0;
    for (const std::string& path : paths)
      needing += list_needs_rows(records, path, *t.rt.lists.find(path)) ? 1 : 0;
    benchmark::DoNotOptimize(needing);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_KeyPathLinear)->Arg(8)->Arg(64)->Arg(512);
BENCHMARK(BM_KeyPathIndexed)->Arg(8)->Arg(64)->Arg(512);
BENCHMARK(BM_PaintKeepKeys);
BENCHMARK(BM_PaintSignatures);
BENCHMARK(BM_PixelSnapRect);
BENCHMARK(BM_ListNeedsRows)->Arg(8)->Arg(64);

}  // namespace

BENCHMARK_MAIN();
