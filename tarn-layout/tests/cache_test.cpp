/*
 * Exercises the per-node layout cache directly, with no layout engine running: requests and
 * outputs are made by hand, stored in a bare `LayoutNode` with `cache_store` and looked up with
 * `cache_get`. The tests pin down which requests may share an answer, what gets evicted, and how a
 * full output is split between the node and its `cache_extra` record. Each test makes its own
 * nodes, but within a test the order of stores and lookups matters, because later expectations
 * rest on the entries left by earlier ones. Outputs carry distinctive widths, so that a hit also
 * shows which entry answered.
 */
#include "tarn-layout/cache.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "tarn-layout/cached_requests.h"
#include "tarn-layout/store.h"

namespace tarn {
namespace {

using flexgrid::AvailableSpace;
using flexgrid::LayoutOutput;
using flexgrid::LayoutRequest;
using flexgrid::RequestedAxis;
using flexgrid::RunMode;

// Requests made here differ only in available width and axis: the parent stays 500 by 400 and no
// size is known. A test that wants another difference changes that one field on a copy, so a miss
// can be put down to it.
LayoutRequest size_request(float available_width, RequestedAxis axis = RequestedAxis::Both) {
  LayoutRequest r;
  r.mode = RunMode::SizeOnly;
  r.axis = axis;
  r.available = {AvailableSpace::definite(available_width), AvailableSpace::max_content()};
  r.parent = {500.0f, 400.0f};
  return r;
}

LayoutOutput sized(float w, float h) {
  return LayoutOutput::of_size({w, h});
}

TEST(LayoutCache, KeepsTheLastNineConstraintsBySecondChance) {
  LayoutNode n;
  for (int i = 0; i < 10; ++i)
    cache_store(n, size_request(float(i)), sized(float(i), 1));
  // The tenth store found every slot referenced, cleared them all and
  // evicted slot 0, the first one written.
  EXPECT_FALSE(cache_get(n, size_request(0)));
  for (int i = 1; i < 10; ++i) {
    std::optional<LayoutOutput> hit = cache_get(n, size_request(float(i)));
    ASSERT_TRUE(hit) << i;
    // The stored width equals the requested one, so a hit from a neighbouring entry would fail
    // here.
    EXPECT_EQ(hit->size.width, float(i));
  }
  // Nine entries, all referenced: the next store clears the marks as it
  // passes and evicts exactly one entry.
  LayoutNode m;
  for (int i = 0; i < 9; ++i)
    cache_store(m, size_request(float(i)), sized(float(i), 1));
  cache_store(m, size_request(100), sized(100, 1));
  // Counts the misses instead of naming the victim, so this half holds whichever slot the clock
  // hand stops at.
  int missing = 0;
  for (int i = 0; i < 9; ++i)
    missing += cache_get(m, size_request(float(i))) ? 0 : 1;
  EXPECT_EQ(missing, 1);
  EXPECT_TRUE(cache_get(m, size_request(100)));
}

TEST(LayoutCache, KeysSeparateWhatMustNotMeet) {
  LayoutNode n;
  cache_store(n, size_request(50), sized(50, 10));

  // Available width and parent width still match the stored entry, so the height of the parent is
  // the only thing that could cause a miss.
  LayoutRequest other_height = size_request(50);
  other_height.parent.height = 999.0f;
  EXPECT_TRUE(cache_get(n, other_height)) << "parent height is not compared";

  LayoutRequest other_width = size_request(50);
  other_width.parent.width = 999.0f;
  EXPECT_FALSE(cache_get(n, other_width));

  // Both requests carry a zero width, one as a known size and one as available space. The key has
  // to tell the two apart, or a node forced to width 0 would share an answer with one merely
  // offered no room.
  LayoutRequest known_zero = size_request(0);
  known_zero.known.width = 0.0f;
  LayoutRequest available_zero = size_request(0);
  EXPECT_NE(cache_size_key(known_zero), cache_size_key(available_zero));

  LayoutRequest known = size_request(50);
  known.known.width = 40.0f;
  // The copy has the same known width of 40 and differs only in the flag. With the flag set, its
  // kind equals that of a request with no known width at all.
  LayoutRequest indefinite = known;
  indefinite.indefinite.width = true;
  cache_store(n, known, sized(40, 12));
  EXPECT_FALSE(cache_get(n, indefinite)) << "the per-axis flag is part of the kind";
  EXPECT_EQ(cache_kind(indefinite), cache_kind(size_request(50)));

  LayoutRequest full = size_request(50);
  full.mode = RunMode::Full;
  // Looked up before any full output is stored, so only the size entry for the same constraints
  // could have answered.
  EXPECT_FALSE(cache_get(n, full)) << "a size entry never answers a full layout";
  cache_store(n, full, sized(77, 7));
  // Both entries now exist under equal constraints; width 50 or 77 tells which of them answered.
  EXPECT_EQ(cache_get(n, size_request(50))->size.width, 50) << "nor the other way round";
  EXPECT_EQ(cache_get(n, full)->size.width, 77);

  LayoutRequest hidden = full;
  hidden.mode = RunMode::Hidden;
  EXPECT_FALSE(cache_get(n, hidden));
}

TEST(LayoutCache, AxisEntriesAnswerTheirOwnAxisOrBoth) {
  LayoutNode both;
  cache_store(both, size_request(50, RequestedAxis::Both), sized(50, 10));
  EXPECT_TRUE(cache_get(both, size_request(50, RequestedAxis::Horizontal)));

  // A second node, because the entry for both axes in the first would answer the horizontal
  // request and hide the miss.
  LayoutNode vertical;
  cache_store(vertical, size_request(50, RequestedAxis::Vertical), sized(50, 10));
  EXPECT_FALSE(cache_get(vertical, size_request(50, RequestedAxis::Horizontal)));
  EXPECT_TRUE(cache_get(vertical, size_request(50, RequestedAxis::Vertical)));
}

TEST(LayoutCache, AModeChangeEmptiesTheCache) {
  LayoutNode n;
  cache_store(n, size_request(50), sized(50, 10));
  // The mode meant here is the pair of margin flags, not `RunMode`. Once an answer is stored under
  // the new flags, the earlier request misses even though its constraints never changed.
  LayoutRequest collapsing = size_request(50);
  collapsing.collapse_margins = {true, true};
  EXPECT_FALSE(cache_get(n, collapsing));
  cache_store(n, collapsing, sized(60, 10));
  EXPECT_FALSE(cache_get(n, size_request(50)));
  EXPECT_EQ(cache_get(n, collapsing)->size.width, 60);
}

TEST(LayoutCache, FullOutputKeepsItsRestInTheOverflowRecord) {
  LayoutNode n;
  LayoutRequest full = size_request(50);
  full.mode = RunMode::Full;
  cache_store(n, full, sized(10, 10));
  EXPECT_EQ(n.cache_extra, nullptr) << "a plain output needs no record";

  LayoutOutput rich = sized(20, 30);
  rich.first_baselines.y = 12.0f;
  rich.pending.push_back({7, {1, 2}, {3, 4}, {5, 6}, {0, 0}});
  cache_store(n, full, rich);
  std::optional<LayoutOutput> hit = cache_get(n, full);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->first_baselines.y, 12.0f);
  // The baseline along y is also readable from the node itself, without going through the record.
  EXPECT_EQ(n.baseline, 12.0f);
  ASSERT_EQ(hit->pending.size(), 1u);
  EXPECT_EQ(hit->pending[0].node, 7u);

  clear_node_cache(n);
  EXPECT_FALSE(cache_get(n, full));
  // Clearing empties the record but does not free it: `cache_extra` is still dereferenced here.
  EXPECT_FALSE(n.cache_extra->final_rest);
}

// The record keeps the rest of the last output that had one: a plain
// output stored over it reads back plain.
TEST(LayoutCache, PlainFullOutputOverARichOneReadsBackPlain) {
  LayoutNode n;
  LayoutRequest full = size_request(50);
  full.mode = RunMode::Full;
  LayoutOutput rich = sized(20, 30);
  rich.first_baselines = {3.0f, 12.0f};
  rich.pending.push_back({7, {1, 2}, {3, 4}, {5, 6}, {0, 0}});
  cache_store(n, full, rich);
  cache_store(n, full, sized(10, 10));
  std::optional<LayoutOutput> hit = cache_get(n, full);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->size.width, 10);
  // The x baseline of 3 and the pending entry live in the record, while y has its own field in the
  // node, so stale data could leak from either place.
  EXPECT_FALSE(hit->first_baselines.x);
  EXPECT_FALSE(hit->first_baselines.y);
  EXPECT_TRUE(hit->pending.empty());
}

// Bit-for-bit, so that a NaN baseline must come back as NaN.
bool same(std::optional<float> a, std::optional<float> b) {
  // Presence is compared first, so `b` holds a value wherever it is read. A plain == would reject
  // NaN against itself and accept 0.0 for -0.0.
  return a.has_value() == b.has_value() &&
         (!a || std::bit_cast<std::uint32_t>(*a) == std::bit_cast<std::uint32_t>(*b));
}

TEST(LayoutCache, FullOutputReadsBackAsStored) {
  struct Case {
    const char* name;
    LayoutOutput output;
    // A baseline along y fits in the node's own float, where NaN stands for none. Zero is
    // therefore an ordinary value, but a real NaN baseline needs the record to be told from a
    // missing one.
    bool needs_record;
  };
  auto with = [](auto set) {
    LayoutOutput o = sized(20, 30);
    // Content size differs from the size of 20 by 30, so mixing up the two would show.
    o.content_size = {25, 35};
    set(o);
    return o;
  };
  const Case cases[] = {
      {"plain", with([](LayoutOutput&) {}), false},
      {"first baseline along y", with([](LayoutOutput& o) { o.first_baselines.y = 12.5f; }), false},
      {"zero baseline", with([](LayoutOutput& o) { o.first_baselines.y = 0.0f; }), false},
      {"NaN baseline", with([](LayoutOutput& o) { o.first_baselines.y = NAN; }), true},
      {"first baseline along x", with([](LayoutOutput& o) { o.first_baselines.x = 3.0f; }), true},
      {"top margin", with([](LayoutOutput& o) {
         o.top_margin = {4.0f, -1.0f};
       }),
       true},
      {"collapses through", with([](LayoutOutput& o) { o.margins_collapse_through = true; }), true},
      {"pending and baseline", with([](LayoutOutput& o) {
         // The baseline alone would fit in the node; the pending entry is what calls for the
         // record, and both must come back.
         o.first_baselines.y = 9.0f;
         o.pending.push_back({7, {1, 2}, {3, 4}, {5, 6}, {0, 0}});
       }),
       true},
  };
  LayoutRequest full = size_request(50);
  full.mode = RunMode::Full;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh node for each case, since a record left by an earlier case would make the
    // `needs_record` check meaningless.
    LayoutNode n;
    cache_store(n, full, c.output);
    EXPECT_EQ(n.cache_extra != nullptr, c.needs_record);
    std::optional<LayoutOutput> hit = cache_get(n, full);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->size, c.output.size);
    EXPECT_EQ(hit->content_size, c.output.content_size);
    EXPECT_TRUE(same(hit->first_baselines.x, c.output.first_baselines.x));
    EXPECT_TRUE(same(hit->first_baselines.y, c.output.first_baselines.y));
    EXPECT_EQ(hit->top_margin, c.output.top_margin);
    EXPECT_EQ(hit->bottom_margin, c.output.bottom_margin);
    EXPECT_EQ(hit->margins_collapse_through, c.output.margins_collapse_through);
    EXPECT_EQ(hit->pending, c.output.pending);
  }
}

// A size entry has no place for margin results, so such an output is not stored at all and the
// next lookup misses, rather than returning a size stripped of its margins.
TEST(LayoutCache, SizeEntriesRefuseMarginData) {
  LayoutNode n;
  LayoutOutput out = sized(10, 10);
  out.margins_collapse_through = true;
  cache_store(n, size_request(50), out);
  EXPECT_FALSE(cache_get(n, size_request(50)));
}

// Each entry reads back as a request with its very keys, the final layout's
// last; a cache whose cursor went round may have dropped answers.
TEST(LayoutCache, CachedRequestsCarryTheKeysOfTheirEntries) {
  LayoutNode n;
  // The four requests cover a single axis, a known but indefinite width with no parent width,
  // min-content space, and a full layout. The full one is stored last, matching its place in the
  // answer.
  LayoutRequest width_only = size_request(50, RequestedAxis::Horizontal);
  LayoutRequest known = size_request(80);
  known.known = {80.0f, std::nullopt};
  known.indefinite = {true, false};
  known.parent = {std::nullopt, 400.0f};
  LayoutRequest min_content = size_request(0, RequestedAxis::Vertical);
  min_content.available = {AvailableSpace::min_content(), AvailableSpace::definite(30)};
  LayoutRequest final_layout = size_request(120);
  final_layout.mode = RunMode::Full;
  final_layout.known = {120.0f, 40.0f};
  for (const LayoutRequest& r : {width_only, known, min_content, final_layout})
    cache_store(n, r, sized(1, 2));
  const std::optional<std::vector<LayoutRequest>> requests = cached_requests(n);
  ASSERT_TRUE(requests);
  ASSERT_EQ(requests->size(), 4u);
  const LayoutRequest* expected[] = {&width_only, &known, &min_content, &final_layout};
  for (std::size_t i = 0; i < 4; ++i) {
    const LayoutRequest& got = (*requests)[i];
    EXPECT_EQ(got.mode, expected[i]->mode) << i;
    // Compares keys, not fields: a rebuilt request need not restore what the cache ignores, such
    // as the parent's height.
    EXPECT_EQ(cache_size_key(got), cache_size_key(*expected[i])) << i;
    EXPECT_EQ(cache_parent_key(got), cache_parent_key(*expected[i])) << i;
    EXPECT_EQ(cache_kind(got), cache_kind(*expected[i])) << i;
    EXPECT_TRUE(cache_get(n, got)) << i;
  }

  // Nine stores fill the nine slots without evicting anything, yet the answer is already none,
  // because a full cache looks the same as one that has lost entries. An empty node, by contrast,
  // still gets an answer.
  LayoutNode wrapped;
  for (int i = 0; i < 9; ++i)
    cache_store(wrapped, size_request(float(i)), sized(float(i), 1));
  EXPECT_FALSE(cached_requests(wrapped));
  EXPECT_TRUE(cached_requests(LayoutNode{}));
}

}  // namespace
}  // namespace tarn
