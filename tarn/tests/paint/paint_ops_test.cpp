/*
 * Exercises small paint helpers one at a time: underline columns, tile and band scans, line
 * lengths, path and chain lookups, bounds and run splitting. The tests share no state; each builds
 * its input by hand and compares whole results exactly, so rounding, clamping and tie-breaking are
 * part of what is pinned. Several helpers also move a cursor or fill a set passed by the caller,
 * and those are checked beside the return value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "tarn/runtime/paint/line_extents.h"
#include "tarn/runtime/paint/list_ops.h"
#include "tarn/runtime/paint/mask_bands.h"
#include "tarn/runtime/paint/paint_ops.h"
#include "tarn/runtime/paint/text_runs.h"
#include "tarn/runtime/paint/tile_scan.h"
#include "tarn/runtime/paint/underline.h"
#include "tarn/runtime/runtime.h"

namespace tarn {
namespace {

// Gives each record's drop below y0, the wave's highest row. In these tests that row lies one
// scaled thickness under the baseline: 20 + 1 = 21 in the first, 10 + 2 = 12 in the scaled one.
std::vector<float> column_offsets(const DisplayList& list, float y0) {
  std::vector<float> offsets;
  for (const Instance& i : list.instances)
    offsets.push_back(i.rect.y - y0);
  return offsets;
}

TEST(WavyUnderline, RisesAndFallsOverSixUnits) {
  WavyUnderline mark;
  mark.left = 3;
  mark.right = 13;
  mark.baseline = 20;
  mark.thickness = 1;
  mark.fill = {0.5f, 0, 0, 0.5f};
  mark.clip = {0, 0, 100, 100};
  mark.fade = {{1, 1, 1, 1}, {0, 0, 100, 100}};
  DisplayList list;
  wavy_underline_instances(list, mark, {0, 0}, 1);
  // Ten one-pixel columns cover 3 to 13. The pattern 0, 1, 2, 2, 1, 0 starts again at the seventh
  // column, so the last four stop partway through a wave.
  EXPECT_EQ(column_offsets(list, 21), (std::vector<float>{0, 1, 2, 2, 1, 0, 0, 1, 2, 2}));
  for (size_t i = 0; i < list.instances.size(); ++i) {
    const Instance& c = list.instances[i];
    EXPECT_EQ(c.rect.x, 3 + static_cast<float>(i));
    EXPECT_EQ(c.rect.z, 1);
    EXPECT_EQ(c.rect.w, 1);
    EXPECT_EQ(c.fill, mark.fill);
    EXPECT_EQ(c.params, (Vec4{0, 0, 0, 1}));
    EXPECT_EQ(c.clip, mark.clip);
    EXPECT_EQ(c.fade, pack_clip_fade(mark.fade, mark.clip));
  }
}

TEST(WavyUnderline, ScaleWidensTheSteps) {
  WavyUnderline mark;
  mark.right = 6;
  mark.thickness = 1;
  DisplayList list;
  wavy_underline_instances(list, mark, {0.4f, 10}, 2);  // u = 2, y0 = 12
  // Scale 2 turns six units into twelve columns, still one pixel wide: each step lasts two columns
  // and drops by 2. The origin's 0.4 does not shift the columns off whole pixels.
  EXPECT_EQ(column_offsets(list, 12), (std::vector<float>{0, 0, 2, 2, 4, 4, 4, 4, 2, 2, 0, 0}));
  EXPECT_EQ(list.instances[0].rect.x, 0);
  EXPECT_EQ(list.instances[0].rect.w, 2);
}

// Zero thickness removes the wave's height, but a column stays one pixel tall so the line remains
// visible. A right edge before the left one must yield no records rather than a negative count.
TEST(WavyUnderline, NoThicknessIsFlatAndNoWidthIsNothing) {
  WavyUnderline flat;
  flat.right = 4;
  DisplayList list;
  wavy_underline_instances(list, flat, {0, 0}, 1);
  EXPECT_EQ(column_offsets(list, 0), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(list.instances[0].rect.w, 1);
  WavyUnderline backwards;
  backwards.left = 5;
  backwards.right = 1;
  backwards.thickness = 1;
  DisplayList none;
  wavy_underline_instances(none, backwards, {0, 0}, 1);
  EXPECT_TRUE(none.instances.empty());
}

TEST(TileScan, NextMarkedTileAndCell) {
  const std::vector<uint8_t> row{0, 1, 0, 2, 1};
  uint32_t column = 0;
  EXPECT_TRUE(next_marked_tile(row, column, 5));
  EXPECT_EQ(column, 1u);
  column = 2;
  EXPECT_TRUE(next_marked_tile(row, column, 5));
  EXPECT_EQ(column, 4u);  // 2 is not a mark
  column = 2;
  // The end column is exclusive: tile 4 is marked, yet a scan ending at 4 misses it and leaves the
  // cursor at the end.
  EXPECT_FALSE(next_marked_tile(row, column, 4));
  EXPECT_EQ(column, 4u);

  // Three rows of four; columns 1 and 2 are scanned.
  const std::vector<uint8_t> grid{1, 0, 0, 0, /**/ 0, 0, 0, 1, /**/ 0, 0, 1, 0};
  uint32_t at = 0;
  // The marks in row 0, column 0 and row 1, column 3 lie outside columns 1 to 2, so the first hit
  // is row 2, column 2, at index 2 * 4 + 2 = 10. The cursor holds the row.
  EXPECT_EQ(next_marked_cell(grid, at, 3, 1, 3, 4), (GridCell{2, 2}));
  EXPECT_EQ(at, 2u);
  at = 0;
  EXPECT_EQ(next_marked_cell(grid, at, 2, 1, 3, 4), std::nullopt);
  EXPECT_EQ(at, 2u);
}

TEST(MaskRowBands, RowsReachTheBandsAroundThem) {
  MaskBandParams p;
  p.origin = 10;
  p.bands_per_unit = 1;
  // A row is sampled at its centre, so row 7 gives 10 - 7.5 = 2.5 and falls in band 2; -0.5 is
  // held to band 0.
  const std::vector<BandRange> rows = mask_row_bands(7, 11, 4, p);  // y 2.5, 1.5, 0.5, -0.5
  EXPECT_EQ(rows, (std::vector<BandRange>{{2, 2}, {1, 1}, {0, 0}, {0, 0}}));
  EXPECT_EQ(mask_row_bands(0, 1, 4, p), (std::vector<BandRange>{{3, 3}}));  // 9.5 held to 3
  p.extent = 1;
  p.padding = 0.5f;
  p.bleed = 0.25f;
  // The span is centred on 1 and reaches extent, padding and bleed, 1 + 0.5 + 0.25 = 1.75, to both
  // sides.
  EXPECT_EQ(mask_row_bands(8, 9, 4, p), (std::vector<BandRange>{{0, 2}}));  // -0.75 .. 2.75
  p.scale = 0.5f;  // font units are twice the pixels
  p.offset = 1;
  // Dividing by the scale doubles the reach to 3.5, and the centre becomes 1 / 0.5 - 1 = 1.
  EXPECT_EQ(mask_row_bands(8, 9, 8, p), (std::vector<BandRange>{{0, 4}}));  // -2.5 .. 4.5
  EXPECT_EQ(mask_row_bands(0, 2, 1, p), (std::vector<BandRange>{{0, 0}, {0, 0}}));
}

// The second axis is twice the size, with no margins or minimum, so a test that measures the wrong
// axis gets a different length.
StackItemExtent item(float size, float margins, float padding_border,
                     std::optional<float> min_size = std::nullopt) {
  StackItemExtent e;
  e.axes[0] = {padding_border, size, min_size, margins};
  e.axes[1] = {0, 2 * size, std::nullopt, 0};
  return e;
}

TEST(LineExtents, LongestLineWithGapsAndMinimums) {
  const std::vector<StackLine> lines{
      {item(10, 2, 0), item(20, 0, 0)},       // 12 + 20 + gap 5 = 37
      {item(5, 0, 30), item(4, 1, 0, 9.0f)},  // 30 + 10 + 5 = 45
      {item(40, 0, 0)},                       // 40, no gap
  };
  EXPECT_EQ(longest_line_length(lines, flexgrid::FlexDirection::Row, 5), 45);
  EXPECT_EQ(longest_line_length(lines, flexgrid::FlexDirection::RowReverse, 5), 45);
  EXPECT_EQ(longest_line_length(lines, flexgrid::FlexDirection::Column, 5),
            80);  // 20 + 40 + 5 ... 80
  // The last argument is a floor: the longest line is 45, so 50 stands.
  EXPECT_EQ(line_extent_max(lines, {5, 1}, StackAxis::Horizontal, 50), 50);
  EXPECT_EQ(line_extent_max(lines, {5, 1}, StackAxis::Vertical, 0), 80);
  // The NaN line comes first on purpose: taken as the starting maximum, it would make every later
  // comparison false.
  const std::vector<StackLine> with_nan{{item(NAN, 0, 0)}, {item(3, 0, 0)}};
  EXPECT_EQ(longest_line_length(with_nan, flexgrid::FlexDirection::Row, 0), 3);
  EXPECT_EQ(line_extent_max(with_nan, {0, 0}, StackAxis::Horizontal, 1), 3);
}

TEST(ListOps, RowPathsChainsAndPositions) {
  const std::vector<std::string> texts{"list/#0", "list/a"};
  EXPECT_EQ(row_paths(texts, "cell"), (std::vector<std::pair<std::string, std::string>>{
                                          {"list/#0", "list/#0/cell"}, {"list/a", "list/a/cell"}}));

  const std::vector<ChainEntry> chain{{true, 2}, {false, 0}, {true, 1}, {true, 0}, {true, 9}};
  std::unordered_set<size_t> set;
  chain_indices(chain, std::nullopt, set);
  EXPECT_TRUE(set.empty());
  // The start is part of the set. Entry 0 leads to 2 and 2 to 1, whose false flag ends the walk.
  chain_indices(chain, 0, set);
  EXPECT_EQ(set, (std::unordered_set<size_t>{0, 2, 1}));
  std::unordered_set<size_t> loop;
  chain_indices(chain, 3, loop);  // 3 leads back to 0, which leads round again
  EXPECT_EQ(loop, (std::unordered_set<size_t>{3, 0, 2, 1}));
  std::unordered_set<size_t> outside;
  // Index 9 is past the five entries, yet it is recorded before the walk stops, so members of the
  // set need a bounds check before they index the chain.
  chain_indices(chain, 4, outside);
  EXPECT_EQ(outside, (std::unordered_set<size_t>{4, 9}));

  const std::vector<uint64_t> ids{7, 8, 9};
  // Positions count from the base, so id 9 at index 2 gives 12. Id 100 is not in the list and gets
  // no entry.
  EXPECT_EQ(list_positions(ids, std::set<uint64_t>{9, 7, 100}, 10),
            (std::unordered_map<uint64_t, size_t>{{7, 10}, {9, 12}}));
}

RetainedNode keyed(std::string path, std::optional<std::string> key) {
  RetainedNode n;
  n.path = std::move(path);
  n.key = std::move(key);
  return n;
}

TEST(ListOps, NearestKeyedAncestor) {
  const std::vector<RetainedNode> nodes{keyed("a", "k"),    keyed("a/b", "k"), keyed("a/b/c", "k"),
                                        keyed("a/bb", "k"), keyed("x/b", "k"), keyed("a/b", "j")};
  // The result pairs the ancestor's path length with its node index. The node at the path itself
  // does not count, so "a/b" wins with length 3.
  EXPECT_EQ(nearest_keyed_ancestor(nodes, "k", "a/b/c", {}), (KeyedAncestor{3, 1}));
  // Matching goes by whole segments: "a/b" is a prefix of "a/bc" as text but not its ancestor.
  EXPECT_EQ(nearest_keyed_ancestor(nodes, "k", "a/bc", {}), (KeyedAncestor{1, 0}));
  EXPECT_EQ(nearest_keyed_ancestor(nodes, "j", "a/b/c", {}), (KeyedAncestor{3, 5}));
  EXPECT_EQ(nearest_keyed_ancestor(nodes, "k", "q/r", {2, 9}), (KeyedAncestor{2, 9}));
  const std::vector<RetainedNode> twins{keyed("a/b", "k"), keyed("a/b", "k")};
  // Between equal paths the later node wins.
  EXPECT_EQ(nearest_keyed_ancestor(twins, "k", "a/b/c", {}), (KeyedAncestor{3, 1}));
}

TEST(OwnerBoundsUnion, GrowsToTheOwnersRectangles) {
  EXPECT_EQ(owner_bounds_union({{2, {0, 0, 5, 5}}}, 1, {10, 10, 20, 20}), (Vec4{10, 10, 20, 20}));
  // Only owner 1 counts. Its first rectangle grows the bounds to 0, 10, 20, 30; the second moves
  // the top to 5 and the right to 25, while its NaN edges change nothing.
  EXPECT_EQ(
      owner_bounds_union({{1, {0, 12, 15, 30}}, {2, {-50, -50, 50, 50}}, {1, {NAN, 5, 25, NAN}}}, 1,
                         {10, 10, 20, 20}),
      (Vec4{0, 5, 25, 30}));
}

TEST(ScaledEdgeRecords, ScaledEdgesWithTheirFlags) {
  const std::vector<Rect> rects{{10, 20, 30, 40}, {1, 2, 3, 4}};
  const std::vector<uint8_t> flags{1};
  // Sizes become far edges before scaling: (10 + 30) * 2 = 80. A missing flag reads as 0, and the
  // third record, with no rectangle behind it, stays zero.
  const std::vector<EdgeRecord> records = scaled_edge_records(rects, flags, 2, 0, 3);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].values, (std::array<float, 4>{20, 40, 80, 120}));
  EXPECT_EQ(records[0].flag, 1u);
  EXPECT_EQ(records[1].values, (std::array<float, 4>{2, 4, 8, 12}));
  EXPECT_EQ(records[1].flag, 0u);
  EXPECT_EQ(records[2].values, (std::array<float, 4>{}));
}

TEST(SplitRunsAt, OneRunPerBoundaryPair) {
  const StyleRange run{0, 9, 4};
  const std::vector<uint32_t> boundaries{0, 5, 9};
  EXPECT_EQ(split_runs_at(run, std::span<const uint32_t>(boundaries)),
            (std::vector<StyleRange>{{0, 5, 4}, {5, 9, 4}}));
  // A single boundary forms no pair, so the run yields nothing; boundaries must include both of
  // its ends to cover it.
  EXPECT_TRUE(split_runs_at(run, std::span<const uint32_t>(boundaries).first(1)).empty());
}

}  // namespace
}  // namespace tarn
