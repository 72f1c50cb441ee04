#pragma once

// Before the tree walk, paint turns the growth lists' row followers into
// what the walk applies per node (see motion/growth_rows.h).

#include <cstdint>
#include <span>
#include <vector>

namespace tarn {

struct GrowthCx;
struct GrowthPaint;
struct RetainedTree;
struct RowOverhang;

// Fills `out` from the runtime's growth lists and row followers, and ends
// the lead of rows whose shrinking settled. `out` was reset for the
// runtime's nodes.
void growth_rows(const GrowthCx& cx, GrowthPaint& out);

// The node ids of the rows, in order.
[[nodiscard]] std::vector<std::uint64_t> growth_row_ids(const RetainedTree& tree,
                                                        std::span<const RowOverhang> rows);

// Keeps only the growth anchors of rows that overhang this frame; runs
// after the joined rows.
void trim_growth_anchors(const GrowthCx& cx, const GrowthPaint& out);

}  // namespace tarn
